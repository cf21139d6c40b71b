/*
 * Connects the web context to an automation session: when a session starts it is told the
 * application's name and version, and when it asks for a view it gets the existing one. The
 * address of the caller's view pointer travels through the signals, so that variable must outlive
 * them.
 */
#include "shell/automation.h"

#include "shell/host_configuration.h"

#include <charconv>
#include <string_view>

namespace lumacrest {

namespace {

// Major, minor and micro of a "1.2.3" version.
void set_version(WebKitApplicationInfo* info, std::string_view version) {
    // Parts that are absent or not numeric stay 0: "1.2" gives 1, 2, 0, and in "1.2.3-beta" the
    // last piece is read as 3.
    guint64 parts[3] = {0, 0, 0};
    for (auto& part : parts) {
        const auto dot = version.find('.');
        const auto piece = version.substr(0, dot);
        std::from_chars(piece.data(), piece.data() + piece.size(), part);
        if (dot == std::string_view::npos) break;
        version.remove_prefix(dot + 1);
    }
    webkit_application_info_set_version(info, parts[0], parts[1], parts[2]);
}

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer web_view) {
    // The pointer is read only when a session asks, so the view may be created after
    // allow_automation was called.
    return *static_cast<WebKitWebView**>(web_view);
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer web_view) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, kAutomationApplicationName);
    set_version(info, studio_version());
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), web_view);
}

void on_close(WebKitWebView*, gpointer window) { gtk_widget_destroy(GTK_WIDGET(window)); }

}  // namespace

void allow_automation(WebKitWebContext* context, WebKitWebView** web_view) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), web_view);
}

void close_window_with_session(WebKitWebView* web_view, GtkWindow* window) {
    g_signal_connect(web_view, "close", G_CALLBACK(on_close), window);
}

}  // namespace lumacrest
