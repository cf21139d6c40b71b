#pragma once

// Where the web view may go: only the page's own origin. Web addresses the user follows (a link,
// a window the page opens on a click) go to the system browser instead; nothing opens a second
// window.

#include <string_view>

namespace lumacrest {

enum class NavigationVerdict {
    Allow,
    OpenInBrowser,  // refused here, handed to the system browser
    Refuse,
};

struct NavigationRequest {
    std::string_view uri;
    bool new_window = false;
    bool user_gesture = false;
};

NavigationVerdict decide_navigation(const NavigationRequest& request);

// The page's own origin, "app://localhost" with any path.
bool is_page_origin_uri(std::string_view uri);

}  // namespace lumacrest
