#pragma once

// Everything the studio's one window is made of, assembled when the application activates, in
// the order that lets no page message arrive before the application state is published.

#include "shell/app_scheme.h"
#include "shell/asset_scheme.h"
#include "shell/command_bridge.h"
#include "shell/event_delivery.h"
#include "shell/event_listeners.h"
#include "shell/host_configuration.h"
#include "shell/main_thread_services.h"
#include "shell/os_file_drop.h"
#include "shell/update_facility.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>

namespace lumacrest {

struct LaunchOptions {
    bool automation = false;  // test builds only
};

class StudioWindow {
public:
    StudioWindow(const HostConfiguration& configuration, LaunchOptions options);
    StudioWindow(const StudioWindow&) = delete;
    StudioWindow& operator=(const StudioWindow&) = delete;

    void activate(GtkApplication* application);
    // Whether the page asked for a restart; the loop has ended then.
    bool restart_requested() const { return m_restart_requested; }

private:
    WebKitWebView* create_web_view(WebKitWebContext* context);
    // The backend's start-up; a failure ends the process.
    void set_up_backend();
    static void on_load_changed(WebKitWebView* web_view, WebKitLoadEvent event, gpointer self);

    const HostConfiguration& m_configuration;
    const LaunchOptions m_options;
    ShellContext m_shell;
    EventListeners m_listeners;
    UpdateFacility m_updates;
    std::unique_ptr<AppScheme> m_app_scheme;
    std::unique_ptr<AssetScheme> m_asset_scheme;
    std::unique_ptr<CommandBridge> m_bridge;
    std::unique_ptr<EventDelivery> m_events;
    std::unique_ptr<OsFileDrop> m_file_drop;
    WebKitWebView* m_web_view = nullptr;
    GtkWindow* m_window = nullptr;
    GtkApplication* m_application = nullptr;
    bool m_restart_requested = false;
};

// Writes the line to standard error and ends the process with status 101.
[[noreturn]] void exit_with_startup_failure(std::string_view message);

}  // namespace lumacrest
