/*
 * Starts the default browser asynchronously and turns the result into one call of the caller's
 * function.
 */
#include "shell/browser_opener.h"

#include <gio/gio.h>

#include <memory>

namespace lumacrest {

namespace {

void launched(GObject*, GAsyncResult* result, gpointer data) {
    // Takes back ownership of the function allocated in open_in_browser, so it is freed on both
    // the success and the failure path.
    std::unique_ptr<std::function<void(std::string)>> done(static_cast<std::function<void(std::string)>*>(data));
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri_finish(result, &error)) {
        (*done)({});
        return;
    }
    // The message is copied before the error that owns it is freed.
    std::string reason = error ? error->message : "no browser could be started";
    if (error) g_error_free(error);
    (*done)(reason);
}

}  // namespace

void open_in_browser(const std::string& url, std::function<void(std::string)> done) {
    g_app_info_launch_default_for_uri_async(url.c_str(), nullptr, nullptr, launched,
                                            new std::function<void(std::string)>(std::move(done)));
}

}  // namespace lumacrest
