#include "network/parsed_url.h"

#include <gtest/gtest.h>

namespace lumacrest {
namespace {

TEST(ParsedUrlTest, PartsAsLibcurlReadsThem) {
    const auto url = parse_absolute_url("HTTPS://User:Pw@API.Kie.ai:0443/a/b?c=d#e");
    ASSERT_TRUE(url) << url.error();
    EXPECT_EQ(url->scheme, "https");
    EXPECT_EQ(url->user, "User");
    EXPECT_EQ(url->password, "Pw");
    EXPECT_EQ(url->host, "API.Kie.ai");
    EXPECT_EQ(url->port, 443);
    EXPECT_EQ(url->text, "https://User:Pw@API.Kie.ai:443/a/b?c=d#e");

    const auto bare = parse_absolute_url("https://api.kie.ai");
    ASSERT_TRUE(bare) << bare.error();
    EXPECT_EQ(bare->user, "");
    EXPECT_EQ(bare->password, std::nullopt);
    EXPECT_EQ(bare->port, std::nullopt);
    EXPECT_EQ(bare->text, "https://api.kie.ai/");
}

TEST(ParsedUrlTest, NumericHostsComeOutAsDottedQuads) {
    // What the request connects to is what the rule sees.
    for (const char* text : {"https://2130706433/", "https://0x7f.0.0.1/", "https://0177.0.0.1/", "https://127.1/"}) {
        const auto url = parse_absolute_url(text);
        ASSERT_TRUE(url) << text << ": " << url.error();
        EXPECT_EQ(url->host, "127.0.0.1") << text;
    }
}

TEST(ParsedUrlTest, FailuresAreTheParserText) {
    struct Case {
        std::string text;
        const char* failure;
    };
    const Case cases[] = {
        {"api.kie.ai/x", "Bad scheme"},
        {"https://a b.kie.ai/", "Bad hostname"},
        {"https://api.kie.ai:99999/", "Port number was not a decimal number between 0 and 65535"},
        {"http://", "No host part in the URL"},
        {std::string("https://api.kie.ai/\0x", 20), "Malformed input to a URL function"},
    };
    for (const auto& c : cases) {
        const auto url = parse_absolute_url(c.text);
        ASSERT_FALSE(url) << c.text;
        EXPECT_EQ(url.error(), c.failure) << c.text;
    }
}

TEST(ParsedUrlTest, ReferencesResolveAgainstTheBase) {
    const auto base = parse_absolute_url("https://api.kie.ai/api/v1/jobs?x=1");
    ASSERT_TRUE(base);
    struct Case {
        const char* reference;
        const char* resolved;
    };
    const Case cases[] = {
        {"/other", "https://api.kie.ai/other"},
        {"next", "https://api.kie.ai/api/v1/next"},
        {"?page=2", "https://api.kie.ai/api/v1/jobs?page=2"},
        {"//img.aiquickdraw.com/a.png", "https://img.aiquickdraw.com/a.png"},
        {"http://evil.test/", "http://evil.test/"},
    };
    for (const auto& c : cases) {
        const auto url = resolve_url_reference(*base, c.reference);
        ASSERT_TRUE(url) << c.reference << ": " << url.error();
        EXPECT_EQ(url->text, c.resolved) << c.reference;
    }
}

}  // namespace
}  // namespace lumacrest
