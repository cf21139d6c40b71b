/*
 * Pins down how export file names are built: a title is cleaned into a stem, then joined with the
 * ratio, a six-digit number and a normalised extension. Both parts are value-parameterised tests,
 * where a struct holds one row, a single test body compares result and expectation, and the rows
 * are listed in the instantiation. A new case therefore needs just a new row with a name of its
 * own, since GoogleTest rejects duplicate test names.
 */
#include "delivery/export_naming.h"

#include "support/case_names.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

namespace lumacrest {
namespace {

using namespace std::string_literals;

// Counts units and not bytes, so 36 repeats of a CJK character are 36 code points but 108 bytes of
// UTF-8.
std::string repeat(const std::string& unit, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += unit;
    return out;
}

struct StemCase {
    const char* name;
    std::string title;
    std::string stem;
};
// GoogleTest finds this through the namespace of its argument, so it has to stay next to StemCase.
// Without it a failure would print the parameter as raw bytes.
void PrintTo(const StemCase& c, std::ostream* out) { *out << c.name; }

class Stem : public ::testing::TestWithParam<StemCase> {};

TEST_P(Stem, IsSanitised) { EXPECT_EQ(sanitize_filename_stem(GetParam().title), GetParam().stem); }

// Outer blanks go first, then the text is cut to 36 code points: two spaces, 35 letters and " bcd"
// leave the 35 letters and one space. A result made up of underscores alone counts as empty and
// gives the default, while "__a__" is kept. The OtherControls row is joined from pieces because a
// hex escape would swallow a following letter from a to f, and the s suffix keeps embedded NULs.
INSTANTIATE_TEST_SUITE_P(
    Titles, Stem,
    ::testing::Values(StemCase{"Empty", "", "Lumacrest封面"}, StemCase{"Spaces", "   ", "Lumacrest封面"},
                      StemCase{"UnicodeSpaces", "\u3000\u00A0 \u2003", "Lumacrest封面"},
                      StemCase{"OnlyReplaced", "///", "Lumacrest封面"}, StemCase{"Underscores", "___", "Lumacrest封面"},
                      StemCase{"UnderscoresAroundText", "__a__", "__a__"}, StemCase{"Slash", "a/b", "a_b"},
                      StemCase{"EveryListedCharacter", "a\"*/:<>?\\|b", "a_________b"},
                      StemCase{"InnerSpacesAndDotsStay", "  my cover.v2  ", "my cover.v2"},
                      StemCase{"InnerTabNewlineReturn", "a\tb\nc\rd", "a_b_c_d"},
                      // Every control character, not only tab, line feed and carriage return.
                      StemCase{"OtherControls", "a\x01"s + "b\x1F" + "c\x7F" + "d\x0B" + "e", "a_b_c_d_e"},
                      StemCase{"NulByte", "a\0b"s, "a_b"}, StemCase{"OnlyControls", "\x01\x02\x7F"s, "Lumacrest封面"},
                      StemCase{"NonAsciiKept", "封面·Ünïcode✓", "封面·Ünïcode✓"},
                      StemCase{"FortyLatinCut", repeat("a", 40), repeat("a", 36)},
                      StemCase{"ThirtySixCjkKept", repeat("封", 36), repeat("封", 36)},
                      StemCase{"FortyCjkCutByCodePoints", repeat("面", 40), repeat("面", 36)},
                      StemCase{"AstralCharactersCountOnce", repeat("😀", 37), repeat("😀", 36)},
                      // The cut comes after trimming and may end on a space, which then stays.
                      StemCase{"CutEndsInSpace", "  " + repeat("a", 35) + " bcd", repeat("a", 35) + " "},
                      StemCase{"ReplacedAfterCut", repeat("b", 35) + "/:", repeat("b", 35) + "_"}),
    test::case_name);

struct NameCase {
    const char* name;
    std::string title;
    std::string ratio;
    std::int64_t number;
    std::string extension;
    std::string expected;
};
void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

class ExportName : public ::testing::TestWithParam<NameCase> {};

TEST_P(ExportName, IsFormatted) {
    const NameCase& c = GetParam();
    EXPECT_EQ(format_export_filename_with_ext(c.title, c.ratio, c.number, c.extension), c.expected);
}

// The magnitude of this value, 9223372036854775808, does not fit in a signed 64-bit integer, so
// plain negation would overflow. Its last six digits, 775808, are still expected in the name.
constexpr std::int64_t kMostNegative = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMostPositive = std::numeric_limits<std::int64_t>::max();

// The number contributes the last six digits of its magnitude, padded with zeros: -1234567890123
// gives 890123, -5 gives 000005 and 1000000 wraps to 000000. Every colon of the ratio becomes an x
// and its spaces stay. Blanks and leading dots are stripped from the extension, which is lowered;
// jpeg turns into jpg, and what is not recognised, such as "j.pg", into png.
INSTANTIATE_TEST_SUITE_P(
    Names, ExportName,
    ::testing::Values(NameCase{"Example", "  Big Sale: Day/One  ", "16:9", -1'234'567'890'123, " .WebP ",
                               "Big Sale_ Day_One_16x9_890123.webp"},
                      NameCase{"Zero", "t", "3:4", 0, "png", "t_3x4_000000.png"},
                      NameCase{"LargestSixDigits", "t", "3:4", 999'999, "png", "t_3x4_999999.png"},
                      NameCase{"Million", "t", "3:4", 1'000'000, "png", "t_3x4_000000.png"},
                      NameCase{"Negative", "t", "3:4", -5, "png", "t_3x4_000005.png"},
                      NameCase{"MostNegative", "t", "3:4", kMostNegative, "png", "t_3x4_775808.png"},
                      NameCase{"MostPositive", "t", "3:4", kMostPositive, "png", "t_3x4_775807.png"},
                      NameCase{"UnixTime", "t", "1:1", 1'718'000'123, "png", "t_1x1_000123.png"},
                      NameCase{"EveryColonOfRatio", "t", "a:b:c", 1, "png", "t_axbxc_000001.png"},
                      NameCase{"RatioOtherwiseUnchanged", "t", "21 : 9", 1, "png", "t_21 x 9_000001.png"},
                      NameCase{"UpperJpg", "t", "3:4", 1, "JPG", "t_3x4_000001.jpg"},
                      NameCase{"DottedJpeg", "t", "3:4", 1, "..jpeg", "t_3x4_000001.jpg"},
                      NameCase{"SpacedWebp", "t", "3:4", 1, " .webp ", "t_3x4_000001.webp"},
                      NameCase{"GifBecomesPng", "t", "3:4", 1, "gif", "t_3x4_000001.png"},
                      NameCase{"EmptyBecomesPng", "t", "3:4", 1, "", "t_3x4_000001.png"},
                      NameCase{"InnerDotNotStripped", "t", "3:4", 1, "j.pg", "t_3x4_000001.png"},
                      NameCase{"BlankTitle", " ", "9:16", 42, "jpg", "Lumacrest封面_9x16_000042.jpg"}),
    test::case_name);

}  // namespace
}  // namespace lumacrest
