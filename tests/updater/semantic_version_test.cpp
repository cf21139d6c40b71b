/*
 * Parses version texts and checks both the parts that come out and how two versions rank. The
 * tests that need a valid version go through one helper, which reports a refusal and hands back a
 * default so the test can go on. Refused texts go straight to the parser, because there the error
 * kind and the message are what is checked. Ranking is tested as a strong ordering in both
 * directions, with separate cases for build metadata, a leading "v" and numbers wider than 64
 * bits.
 */
#include "updater/semantic_version.h"

#include "support/assertions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumacrest {
namespace {

SemanticVersion version(std::string_view text) {
    // The message after the check is built only when it fails, so error() is not touched on a
    // successful parse. The check has to be a non-fatal one, since a fatal one cannot be used in a
    // function that returns a value.
    auto parsed = parse_semantic_version(text);
    EXPECT_TRUE(parsed.has_value()) << text << ": " << parsed.error().debug_string();
    return parsed.value_or(SemanticVersion{});
}

TEST(SemanticVersionTest, PrecedenceIsATotalOrderAlongTheChain) {
    // Each version ranks above every one before it.
    const std::vector<std::string> chain = {
        "0.1.2",
        "0.1.10",
        "0.9.0",
        "0.10.0",
        "1.0.0-1",
        "1.0.0-2",
        "1.0.0-10",
        "1.0.0-a",
        "1.0.0-alpha",
        "1.0.0-alpha.1",
        "1.0.0-alpha.beta",
        "1.0.0-beta",
        "1.0.0-beta.2",
        "1.0.0-beta.11",
        "1.0.0-rc.1",
        "1.0.0",
        "1.0.1",
        "1.1.0",
        "2.0.0",
        "18446744073709551615.0.0",
    };
    // Compares each version with itself and with all later ones, 190 pairs for the 20 entries, not
    // just neighbours. That way a rule that holds between neighbours but breaks over a longer
    // distance is caught too. A new entry must go in at its rank.
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const auto a = version(chain[i]);
        EXPECT_EQ(compare_precedence(a, a), std::strong_ordering::equal) << chain[i];
        for (std::size_t j = i + 1; j < chain.size(); ++j) {
            const auto b = version(chain[j]);
            EXPECT_EQ(compare_precedence(a, b), std::strong_ordering::less) << chain[i] << " < " << chain[j];
            EXPECT_EQ(compare_precedence(b, a), std::strong_ordering::greater) << chain[j] << " > " << chain[i];
        }
    }
}

TEST(SemanticVersionTest, BuildMetadataAndALeadingVTakeNoPartInPrecedence) {
    struct Case {
        const char* a;
        const char* b;
    };
    const Case cases[] = {
        {"1.0.0+build.1", "1.0.0+build.2"},
        {"1.0.0+001", "1.0.0"},
        {"v1.0.0", "1.0.0"},
        {"v1.0.0-rc.1+x", "1.0.0-rc.1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(compare_precedence(version(c.a), version(c.b)), std::strong_ordering::equal) << c.a << " = " << c.b;
}

TEST(SemanticVersionTest, NumericIdentifiersBeyondSixtyFourBitsStillCompare) {
    // The left number has 20 digits and the right one 21, both above 18446744073709551615.
    // Comparing them as plain text would put "9..." after "1..." and give the wrong answer.
    EXPECT_EQ(compare_precedence(version("1.0.0-99999999999999999999"), version("1.0.0-100000000000000000000")),
              std::strong_ordering::less);
    // Same length, different only in the last digit, so a comparison by length alone or through a
    // double would call them equal.
    EXPECT_EQ(compare_precedence(version("1.0.0-100000000000000000000"), version("1.0.0-100000000000000000001")),
              std::strong_ordering::less);
    // A numeric identifier ranks below an alphanumeric one, however large it is.
    EXPECT_EQ(compare_precedence(version("1.0.0-100000000000000000000"), version("1.0.0-0a")),
              std::strong_ordering::less);
}

TEST(SemanticVersionTest, ReadsTheParts) {
    const auto v = version("v12.0.3-rc.1.x-y+linux.007");
    EXPECT_EQ(v.major, 12u);
    EXPECT_EQ(v.minor, 0u);
    EXPECT_EQ(v.patch, 3u);
    // Only the first hyphen starts the pre-release; the one in "x-y" belongs to the identifier.
    EXPECT_EQ(v.pre_release, (std::vector<std::string>{"rc", "1", "x-y"}));
    // Build identifiers stay texts, so "007" keeps its zeros, while a numeric pre-release
    // identifier such as "01" is refused further down.
    EXPECT_EQ(v.build, (std::vector<std::string>{"linux", "007"}));
    // The canonical text drops the "v" and keeps the rest as written.
    EXPECT_EQ(v.text(), "12.0.3-rc.1.x-y+linux.007");
    EXPECT_EQ(version("0.1.2").text(), "0.1.2");
    EXPECT_EQ(version("1.0.0-0").text(), "1.0.0-0");
    // The second hyphen is itself the whole pre-release identifier.
    EXPECT_EQ(version("1.0.0--").text(), "1.0.0--");
}

TEST(SemanticVersionTest, RefusesWhatIsNotASemanticVersion) {
    const char* const refused[] = {
        "",           "v",        "1",          "1.0",         "1.0.0.0",   "01.0.0",
        "1.02.0",     "1.0.00",   "1.0.0-01",   "1.0.0-rc.01", "1.0.0-",    "1.0.0+",
        "1.0.0-a..b", "1.0.0-a.", "1.0.0+b..1", "1.0.0-a_b",   "1.0.0-α",   " 1.0.0",
        "1.0.0 ",     "1.0.0\n",  "V1.0.0",     "vv1.0.0",     "-1.0.0",    "+1.0.0",
        "1.-0.0",     "1.0.x",    "1..0",       "a.b.c",       "1.0.0-rc+", "18446744073709551616.0.0",
        "1.0.0/..",   "../1.0.0",
    };
    for (const char* text : refused) {
        const auto parsed = parse_semantic_version(text);
        // Stops the test at the first text that is wrongly accepted, because the lines below read
        // error(), which exists only after a refusal.
        ASSERT_FALSE(parsed.has_value()) << '"' << text << "\" parsed as " << parsed->text();
        EXPECT_EQ(parsed.error().kind(), ErrorKind::Validation) << text;
        EXPECT_TRUE(parsed.error().message().starts_with("版本号格式无效：")) << parsed.error().message();
    }
}

TEST(SemanticVersionTest, TheMessageShowsABoundedPieceOfTheText) {
    const auto parsed = parse_semantic_version("1.0.0-" + std::string(500, '_'));
    ASSERT_FALSE(parsed.has_value());
    // The piece shown is 64 characters long: the 6 of "1.0.0-" and 58 of the 500 underscores, then
    // the ellipsis.
    EXPECT_EQ(parsed.error().message(), "版本号格式无效：1.0.0-" + std::string(58, '_') + "…");

    // A lone 0xFF byte is not UTF-8. In the message it becomes U+FFFD, the three bytes EF BF BD,
    // so the text stays valid to display.
    const auto bad_utf8 = parse_semantic_version("1.0.\xff");
    ASSERT_FALSE(bad_utf8.has_value());
    EXPECT_EQ(bad_utf8.error().message(), "版本号格式无效：1.0.\xef\xbf\xbd");
}

}  // namespace
}  // namespace lumacrest
