#include "shell/navigation_policy.h"

#include "shell/invoke_request.h"
#include "shell/shell_facilities.h"

namespace lumacrest {

bool is_page_origin_uri(std::string_view uri) {
    return uri.starts_with(kAppOrigin) || uri == kAppOrigin.substr(0, kAppOrigin.size() - 1);
}

NavigationVerdict decide_navigation(const NavigationRequest& request) {
    if (is_page_origin_uri(request.uri))
        return request.new_window ? NavigationVerdict::Refuse : NavigationVerdict::Allow;
    // Only what the user asked for reaches the browser: a script cannot open pages on its own.
    if (is_browser_url(request.uri) && request.user_gesture) return NavigationVerdict::OpenInBrowser;
    return NavigationVerdict::Refuse;
}

}  // namespace lumacrest
