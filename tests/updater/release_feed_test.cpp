#include "updater/release_feed.h"

#include "support/assertions.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

#include <string>

namespace lumacrest {
namespace {

constexpr const char* kFeed = R"({
  "version": "v0.2.0-rc.1",
  "notes": "修复了若干问题",
  "pub_date": "2025-01-31T08:00:00Z",
  "channel": "stable",
  "platforms": {
    "darwin-x86_64": {"url": "https://releases.example.com/mac.tar.gz", "signature": "bWFj"},
    "linux-x86_64": {"url": "https://releases.example.com/lumacrest-0.2.0.tar.gz", "signature": "c2ln", "size": 5}
  }
})";

TEST(ReleaseFeedTest, ReadsTheReleaseAndThePackageOfThisPlatform) {
    const auto feed = parse_release_feed(kFeed);
    ASSERT_OK(feed);
    EXPECT_EQ(feed->version.text(), "0.2.0-rc.1");
    EXPECT_EQ(feed->notes, "修复了若干问题");
    EXPECT_EQ(feed->pub_date, "2025-01-31T08:00:00Z");
    EXPECT_EQ(feed->asset.url, "https://releases.example.com/lumacrest-0.2.0.tar.gz");
    EXPECT_EQ(feed->asset.signature, "c2ln");

    const auto other = parse_release_feed(kFeed, "darwin-x86_64");
    ASSERT_OK(other);
    EXPECT_EQ(other->asset.url, "https://releases.example.com/mac.tar.gz");
}

TEST(ReleaseFeedTest, NotesAndDateMayBeNullOrAbsent) {
    const char* const feeds[] = {
        R"({"version": "1.0.0", "platforms": {"linux-x86_64": {"url": "https://h/p", "signature": "s"}}})",
        R"({"version": "1.0.0", "notes": null, "pub_date": null,
            "platforms": {"linux-x86_64": {"url": "https://h/p", "signature": "s"}}})",
    };
    for (const char* text : feeds) {
        const auto feed = parse_release_feed(text);
        ASSERT_OK(feed);
        EXPECT_EQ(feed->notes, "");
        EXPECT_EQ(feed->pub_date, std::nullopt);
    }
}

struct RefusedFeed {
    const char* name;
    std::string text;
    const char* message;
};

class RefusedFeedTest : public ::testing::TestWithParam<RefusedFeed> {};

std::string with_platform(const std::string& entry) {
    return R"({"version": "1.0.0", "platforms": {"linux-x86_64": )" + entry + "}}";
}

const RefusedFeed kRefusedFeeds[] = {
    {"Empty", "", "更新源内容无效："},
    {"NotJson", "<html>502 Bad Gateway</html>", "更新源内容无效："},
    {"TrailingText", with_platform(R"({"url": "https://h/p", "signature": "s"})") + " x", "更新源内容无效："},
    {"Array", R"([{"version": "1.0.0"}])", "更新源内容无效：invalid type: sequence, expected a map"},
    {"RepeatedKey", R"({"version": "1.0.0", "version": "9.0.0", "platforms": {}})",
     "更新源内容无效：duplicate field `version`"},
    {"MissingVersion", R"({"platforms": {"linux-x86_64": {"url": "https://h/p", "signature": "s"}}})",
     "更新源内容无效：missing field `version`"},
    {"VersionNumber", R"({"version": 1, "platforms": {}})",
     "更新源内容无效：`version`: invalid type: integer `1`, expected a string"},
    {"VersionNotSemantic", R"({"version": "1.0", "platforms": {}})", "版本号格式无效：1.0"},
    {"NotesNumber", R"({"version": "1.0.0", "notes": 3, "platforms": {}})",
     "更新源内容无效：`notes`: invalid type: integer `3`, expected a string"},
    {"DateObject", R"({"version": "1.0.0", "pub_date": {}, "platforms": {}})",
     "更新源内容无效：`pub_date`: invalid type: map, expected a string"},
    {"MissingPlatforms", R"({"version": "1.0.0"})", "更新源内容无效：missing field `platforms`"},
    {"PlatformsArray", R"({"version": "1.0.0", "platforms": []})",
     "更新源内容无效：`platforms`: invalid type: sequence, expected a map"},
    {"MissingPlatform", R"({"version": "1.0.0", "platforms": {"darwin-x86_64": {"url": "u", "signature": "s"}}})",
     "更新源没有适用于 linux-x86_64 的更新包"},
    {"PlatformText", with_platform(R"("https://h/p")"),
     "更新源内容无效：`linux-x86_64`: invalid type: string \"https://h/p\", expected a map"},
    {"MissingUrl", with_platform(R"({"signature": "s"})"), "更新源内容无效：missing field `url`"},
    {"EmptyUrl", with_platform(R"({"url": "", "signature": "s"})"), "更新源内容无效：`url` is empty"},
    {"UrlNull", with_platform(R"({"url": null, "signature": "s"})"),
     "更新源内容无效：`url`: invalid type: null, expected a string"},
    {"MissingSignature", with_platform(R"({"url": "https://h/p"})"), "更新源内容无效：missing field `signature`"},
    {"SignatureList", with_platform(R"({"url": "https://h/p", "signature": ["s"]})"),
     "更新源内容无效：`signature`: invalid type: sequence, expected a string"},
};

TEST_P(RefusedFeedTest, IsAValidationFailure) {
    const auto& c = GetParam();
    const auto feed = parse_release_feed(c.text);
    ASSERT_FALSE(feed.has_value());
    EXPECT_EQ(feed.error().kind(), ErrorKind::Validation);
    if (std::string_view(c.message).ends_with("："))
        EXPECT_TRUE(feed.error().message().starts_with(c.message)) << feed.error().message();
    else
        EXPECT_EQ(feed.error().message(), c.message);
}

INSTANTIATE_TEST_SUITE_P(Feeds, RefusedFeedTest, ::testing::ValuesIn(kRefusedFeeds), test::case_name);

TEST(ReleaseFeedTest, AQuotedValueInTheMessageIsBounded) {
    const auto feed = parse_release_feed(with_platform("\"" + std::string(10000, 'x') + "\""));
    ASSERT_FALSE(feed.has_value());
    EXPECT_LT(feed.error().message().size(), 300u);
    EXPECT_TRUE(feed.error().message().ends_with("…"));
}

}  // namespace
}  // namespace lumacrest
