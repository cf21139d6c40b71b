#pragma once

// Test builds started with --automation can be driven by WebKitWebDriver: the context allows
// automation, and a session that asks for a browsing context gets the studio's one web view.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace lumacrest {

inline constexpr const char* kAutomationApplicationName = "lumacrest-studio";

// Before the web view exists; the view must then be made controlled by automation.
void allow_automation(WebKitWebContext* context, WebKitWebView** web_view);

// A session that ends closes its browsing context, and with it the studio's window.
void close_window_with_session(WebKitWebView* web_view, GtkWindow* window);

}  // namespace lumacrest
