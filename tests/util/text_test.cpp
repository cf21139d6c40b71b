/*
 * Checks the helpers that treat a std::string as UTF-8: trimming, blank checks, counting and
 * cutting by code point, validation and repair, and case folding limited to ASCII. Tables pair
 * inputs with expected results, and several rows hold broken bytes, because the helpers must give
 * a defined answer for those too. Related helpers run on the same row so that they cannot drift
 * apart: a text is blank exactly when its trimmed form is empty.
 */
#include "util/text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace lumacrest {
namespace {

TEST(TextTest, TrimRemovesEveryUnicodeWhiteSpace) {
    // The 25 code points with Unicode's White_Space property. Their UTF-8 forms differ in length:
    // U+0020 is one byte, U+0085 two (C2 85) and U+3000 three (E3 80 80), so trimming by single
    // bytes would not do at either end.
    const char32_t spaces[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,   0x1680,
                               0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
                               0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    for (char32_t cp : spaces) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<unsigned>(cp));
        std::string s;
        append_utf8(s, cp);
        const std::string text = s + "封面" + s;
        EXPECT_TRUE(is_unicode_whitespace(cp));
        EXPECT_EQ(trim_unicode_whitespace(text), "封面");
        EXPECT_TRUE(is_blank(s + s));
    }
}

TEST(TextTest, TrimKeepsInnerSpaceAndNonSpaces) {
    struct Case {
        const char* name;
        std::string in, out;
    };
    // In the last row E3 80 begins U+3000 but its third byte is missing, so only the ASCII space
    // before it is trimmed.
    const Case cases[] = {
        {"empty", "", ""},
        {"only spaces", "   ", ""},
        {"inner space stays", "\u3000 a b \u3000", "a b"},
        {"zero-width space is not white space", "\u200Bword\u200B", "\u200Bword\u200B"},
        {"Mongolian vowel separator is no longer white space", "\u180Eword\u180E", "\u180Eword\u180E"},
        {"byte order mark is not white space", "\uFEFFword", "\uFEFFword"},
        {"invalid bytes are kept", "\xFF x \xFF", "\xFF x \xFF"},
        {"a cut sequence is not a space", " \xE3\x80", "\xE3\x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(trim_unicode_whitespace(c.in), c.out);
        EXPECT_EQ(trim_copy(c.in), c.out);
        EXPECT_EQ(is_blank(c.in), c.out.empty());
    }
}

TEST(TextTest, CountsAndCutsByCodePoint) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t count;
        std::size_t limit;
        std::string cut;
    };
    // Limits are code points, not bytes: 封面标题 takes 12 bytes, and a limit of 2 keeps the first 6.
    // E5 B0 opens a three-byte letter that never ends, so E5, B0 and a count as three, and a limit
    // of 1 cuts after E5. Literals are split after a hex escape because it would take a following
    // b or a as another digit.
    const Case cases[] = {
        {"ascii", "abc", 3, 2, "ab"},
        {"three-byte letters", "封面标题", 4, 2, "封面"},
        {"four-byte letters", "😀😀😀", 3, 2, "😀😀"},
        {"mixed widths", "😀a", 2, 1, "😀"},
        {"limit beyond the end", "ab", 2, 5, "ab"},
        {"limit zero", "ab", 2, 0, ""},
        {"an invalid byte counts as one",
         "a\xFF"
         "b",
         3, 2, "a\xFF"},
        {"a cut sequence counts byte by byte",
         "\xE5\xB0"
         "a",
         3, 1, "\xE5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(count_code_points(c.text), c.count);
        EXPECT_EQ(take_code_points(c.text, c.limit), c.cut);
    }
}

TEST(TextTest, Utf8Validity) {
    struct Case {
        const char* name;
        std::string bytes;
        bool valid;
        std::string repaired;
    };
    // Each rejected byte in these rows becomes its own U+FFFD, so ED A0 80 turns into three of
    // them. F4 8F BF BF is U+10FFFF, the last code point; F4 90 80 80 would be 0x110000, one past
    // it.
    const Case cases[] = {
        {"letters and a real replacement character", "封面 \xEF\xBF\xBD", true, "封面 \xEF\xBF\xBD"},
        {"largest code point", "\xF4\x8F\xBF\xBF", true, "\xF4\x8F\xBF\xBF"},
        {"sequence cut at the end", "a\xC3", false, "a\xEF\xBF\xBD"},
        {"stray byte",
         "a\xFF"
         "b",
         false,
         "a\xEF\xBF\xBD"
         "b"},
        {"surrogate", "\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"overlong NUL", "\xC0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"above the largest code point", "\xF4\x90\x80\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_valid_utf8(c.bytes), c.valid);
        EXPECT_EQ(to_valid_utf8(c.bytes), c.repaired);
        EXPECT_TRUE(is_valid_utf8(to_valid_utf8(c.bytes)));
    }
}

TEST(TextTest, AsciiFoldingLeavesOtherLettersAlone) {
    EXPECT_TRUE(equals_ascii_case_insensitive("Resolution", "RESOLUTION"));
    // In UTF-8 these are C3 84 and C3 A4, which differ by 0x20 just as ASCII cases do; folding
    // every byte that way would wrongly make them equal.
    EXPECT_FALSE(equals_ascii_case_insensitive("Ä", "ä"));
    EXPECT_FALSE(equals_ascii_case_insensitive("ab", "abc"));
    EXPECT_EQ(ascii_lowercase("JPG Ä"), "jpg Ä");
}

}  // namespace
}  // namespace lumacrest
