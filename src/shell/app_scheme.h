#pragma once

// The page's origin, app://localhost/: the page and the built-in files from the compiled-in table,
// the HTML with the content-security policy as a response header; and the POST address through
// which calls carrying bytes reach the command table.

#include "shell/main_thread_services.h"

#include <webkit2/webkit2.h>

#include <string>

namespace lumacrest {

inline constexpr const char* kAppScheme = "app";

class AppScheme {
public:
    AppScheme(WebKitWebContext* context, ShellContext& shell, std::string content_security_policy);
    AppScheme(const AppScheme&) = delete;
    AppScheme& operator=(const AppScheme&) = delete;

    // Requests of any other web view are refused.
    void serve_web_view(WebKitWebView* web_view) { m_web_view = web_view; }

private:
    static void on_request(WebKitURISchemeRequest* request, gpointer self);
    void serve_page_file(WebKitURISchemeRequest* request, std::string_view encoded_path);
    void serve_invoke(WebKitURISchemeRequest* request);

    ShellContext& m_shell;
    std::string m_content_security_policy;
    WebKitWebView* m_web_view = nullptr;
};

}  // namespace lumacrest
