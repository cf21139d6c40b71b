#include "util/text.h"

#include <gtest/gtest.h>

namespace lumacrest {
namespace {

TEST(TextTest, TrimRemovesEveryUnicodeWhiteSpace) {
    const char32_t spaces[] = {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x2001,
                               0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A,
                               0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    for (char32_t cp : spaces) {
        std::string s;
        append_utf8(s, cp);
        const std::string text = s + "封面" + s;
        EXPECT_EQ(trim_unicode_whitespace(text), "封面") << static_cast<unsigned>(cp);
    }
}

TEST(TextTest, TrimKeepsInnerSpaceAndNonSpaces) {
    struct Case { std::string in, out; };
    const Case cases[] = {
        {"", ""},
        {"   ", ""},
        {"\u3000 a b \u3000", "a b"},
        {"\u200Bword\u200B", "\u200Bword\u200B"},  // zero-width space is not white space
        {"\xFF x \xFF", "\xFF x \xFF"},             // invalid bytes are kept
        {" \xE3\x80", "\xE3\x80"},                  // a cut sequence is not a space
    };
    for (const auto& c : cases) EXPECT_EQ(trim_unicode_whitespace(c.in), c.out) << c.in;
}

TEST(TextTest, CountsAndCutsByCodePoint) {
    EXPECT_EQ(count_code_points("abc"), 3u);
    EXPECT_EQ(count_code_points("封面标题"), 4u);
    EXPECT_EQ(count_code_points("😀a"), 2u);
    EXPECT_EQ(take_code_points("封面标题", 2), "封面");
    EXPECT_EQ(take_code_points("😀😀😀", 2), "😀😀");
    EXPECT_EQ(take_code_points("ab", 5), "ab");
}

TEST(TextTest, Utf8Validity) {
    EXPECT_TRUE(is_valid_utf8("封面 \xEF\xBF\xBD"));
    EXPECT_FALSE(is_valid_utf8("a\xC3"));
    EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));  // a surrogate
    EXPECT_EQ(to_valid_utf8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
}

TEST(TextTest, AsciiFoldingLeavesOtherLettersAlone) {
    EXPECT_TRUE(equals_ascii_case_insensitive("Resolution", "RESOLUTION"));
    EXPECT_FALSE(equals_ascii_case_insensitive("Ä", "ä"));
    EXPECT_FALSE(equals_ascii_case_insensitive("ab", "abc"));
    EXPECT_EQ(ascii_lowercase("JPG Ä"), "jpg Ä");
}

}  // namespace
}  // namespace lumacrest
