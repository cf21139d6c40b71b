/*
 * Feeds asset addresses to asset_request_query and checks its three outcomes: refused, accepted
 * without a size, or accepted with one of the fixed long sides. The first test varies what follows
 * the path, the second the path itself.
 */
#include "shell/asset_query.h"

#include <gtest/gtest.h>

#include <string>

namespace lumacrest {
namespace {

TEST(AssetQuery, AsksForTheFileOrOneOfTheFixedSizesAndRefusesAnythingElse) {
    const std::string path = "asset://localhost/%2Fdata%2Fcovers%2Fa.png";
    struct Case {
        const char* suffix;
        std::optional<std::optional<std::uint32_t>> expected;  // outer none: refused
    };
    const Case cases[] = {
        {"", std::optional<std::uint32_t>{}},
        {"#top", std::optional<std::uint32_t>{}},
        {"?side=256", 256u},
        {"?side=512", 512u},
        {"?side=1024", 1024u},
        {"?side=2048#top", 2048u},
        {"?", std::nullopt},
        {"?side=", std::nullopt},
        {"?side=1000", std::nullopt},
        {"?side=4096", std::nullopt},
        {"?side=-512", std::nullopt},
        {"?side=512px", std::nullopt},
        {"?side=512&side=256", std::nullopt},
        {"?width=512", std::nullopt},
        {"?v=2", std::nullopt},
        // A question mark after the fragment belongs to the fragment.
        {"#a?side=999", std::optional<std::uint32_t>{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.suffix);
        const auto query = asset_request_query(path + c.suffix);
        // Refusal is compared first, so `*c.expected` below is read only when the outer optional
        // is filled: `?side=512` gives 512 there, `#top` an empty inner optional.
        ASSERT_EQ(query.has_value(), c.expected.has_value());
        if (query) {
            EXPECT_EQ(query->long_side, *c.expected);
        }
    }
}

TEST(AssetQuery, AnEncodedQuestionMarkIsPartOfThePathNotAQuery) {
    // `%3F` and `%3D` stand for `?` and `=`. Were the address decoded before it is split, this
    // name would yield `side=99.png` and be refused.
    const auto query = asset_request_query("asset://localhost/%2Fdata%2Fwhat%3Fside%3D99.png");
    ASSERT_TRUE(query);
    EXPECT_FALSE(query->long_side);
}

}  // namespace
}  // namespace lumacrest
