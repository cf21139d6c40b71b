/*
 * Listens to the web view's policy and create signals and carries out the navigation policy's
 * verdict. A navigation or new-window action is reduced to its address, its kind and whether a
 * user gesture caused it; the verdict then lets it load, drops it, or drops it and starts the
 * browser.
 */
#include "shell/navigation_guard.h"

#include "shell/browser_opener.h"
#include "shell/navigation_policy.h"

namespace lumacrest {

namespace {

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    // A response decision is not a navigation decision, so the cast below would not hold; FALSE
    // leaves it to WebKit's default handling.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const NavigationRequest request{
        .uri = uri ? uri : "",
        .new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION,
        .user_gesture = webkit_navigation_action_is_user_gesture(action) != FALSE,
    };
    switch (decide_navigation(request)) {
    case NavigationVerdict::Allow: webkit_policy_decision_use(decision); break;
    case NavigationVerdict::OpenInBrowser:
        webkit_policy_decision_ignore(decision);
        // Nobody waits for the browser: a failure to start one leaves the page as it was.
        open_in_browser(uri, [](std::string) {});
        break;
    case NavigationVerdict::Refuse: webkit_policy_decision_ignore(decision); break;
    }
    // The decision has been made, so TRUE keeps later handlers from deciding it again.
    return TRUE;
}

// A null widget tells WebKit that no new view is made, whatever the policy handler decided.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

}  // namespace

void guard_navigation(WebKitWebView* web_view) {
    g_signal_connect(web_view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(web_view, "create", G_CALLBACK(on_create), nullptr);
}

}  // namespace lumacrest
