#pragma once

// Keeps the web view on the page's own origin and in its one window.

#include <webkit2/webkit2.h>

namespace lumacrest {

void guard_navigation(WebKitWebView* web_view);

}  // namespace lumacrest
