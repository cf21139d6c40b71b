/*
 * Puts addresses through decide_navigation and checks whether the web view may go there, the
 * browser opens them or they are refused. Scheme and host decide first, then whether a new window
 * was asked for and whether the user clicked. Each row of the table runs as a test of its own, so
 * one wrong verdict does not hide the others.
 */
#include "shell/navigation_policy.h"

#include "support/case_names.h"

#include <gtest/gtest.h>

namespace lumacrest {
namespace {

struct NavigationCase {
    const char* name;
    const char* uri;
    bool new_window;
    bool user_gesture;
    NavigationVerdict verdict;
};

constexpr NavigationCase kNavigationCases[] = {
    {"PageRoot", "app://localhost/", false, false, NavigationVerdict::Allow},
    {"PageFile", "app://localhost/index.html", false, false, NavigationVerdict::Allow},
    {"OriginWithoutSlash", "app://localhost", false, false, NavigationVerdict::Allow},
    {"PageInNewWindow", "app://localhost/index.html", true, true, NavigationVerdict::Refuse},
    {"OtherHostOfTheScheme", "app://elsewhere/", false, true, NavigationVerdict::Refuse},
    {"HostExtendingLocalhost", "app://localhost.evil/", false, true, NavigationVerdict::Refuse},
    {"PortOnTheOrigin", "app://localhost:8080/", false, true, NavigationVerdict::Refuse},
    {"ClickedHttpsLink", "https://kie.ai/api-key", false, true, NavigationVerdict::OpenInBrowser},
    {"ClickedHttpLink", "http://example.com/", false, true, NavigationVerdict::OpenInBrowser},
    {"NewWindowOnAClick", "https://example.com/", true, true, NavigationVerdict::OpenInBrowser},
    {"UpperCaseScheme", "HTTPS://example.com/", false, true, NavigationVerdict::OpenInBrowser},
    {"ScriptedNavigationAway", "https://example.com/", false, false, NavigationVerdict::Refuse},
    {"ScriptedPopUp", "https://example.com/", true, false, NavigationVerdict::Refuse},
    {"HttpsWithoutHost", "https:///path", false, true, NavigationVerdict::Refuse},
    {"LocalFile", "file:///etc/passwd", false, true, NavigationVerdict::Refuse},
    {"AssetAddress", "asset://localhost/%2Fetc%2Fpasswd", false, true, NavigationVerdict::Refuse},
    {"BlankPage", "about:blank", false, true, NavigationVerdict::Refuse},
    {"DataDocument", "data:text/html,<p>hi</p>", false, true, NavigationVerdict::Refuse},
    {"BlobDocument", "blob:app://localhost/1234", false, true, NavigationVerdict::Refuse},
    {"ScriptAddress", "javascript:alert(1)", false, true, NavigationVerdict::Refuse},
    {"MailAddress", "mailto:someone@example.com", false, true, NavigationVerdict::Refuse},
    {"Empty", "", false, true, NavigationVerdict::Refuse},
};

class NavigationPolicyTest : public ::testing::TestWithParam<NavigationCase> {};

TEST_P(NavigationPolicyTest, DecidesWhereTheWebViewMayGo) {
    const auto& c = GetParam();
    EXPECT_EQ(decide_navigation({.uri = c.uri, .new_window = c.new_window, .user_gesture = c.user_gesture}), c.verdict);
}

// The last argument names the tests. GoogleTest wants such names unique and made of letters,
// digits and underscores, as the `name` column is.
INSTANTIATE_TEST_SUITE_P(Navigations, NavigationPolicyTest, ::testing::ValuesIn(kNavigationCases), test::case_name);

}  // namespace
}  // namespace lumacrest
