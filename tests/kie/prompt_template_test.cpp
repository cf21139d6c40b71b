/*
 * Runs fill_template over a table of patterns, values and expected texts, one named test per row,
 * then checks append_filled_template once on a string that already has content. Together the rows
 * describe a single left-to-right pass: text that came from a value is not read again as a
 * placeholder, and a brace or index that matches no supplied value is copied through unchanged.
 */
#include "kie/prompt_template.h"

#include "support/case_names.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace lumacrest::test {
namespace {

// The views point at string literals, which outlive the copies gtest makes of each row.
struct FillCase {
    const char* name;
    std::string_view pattern;
    std::vector<std::string_view> values;
    std::string_view expected;
};

// gtest finds this through argument-dependent lookup and prints a failing parameter as its case
// name instead of its raw bytes.
void PrintTo(const FillCase& c, std::ostream* out) { *out << c.name; }

class FillTemplate : public ::testing::TestWithParam<FillCase> {};

TEST_P(FillTemplate, FillsEachPlaceholderOnce) {
    EXPECT_EQ(fill_template(GetParam().pattern, GetParam().values), GetParam().expected);
}

const FillCase kFillCases[] = {
    {"ValuesInTheirPlaces", "{0} and {1}", {"A", "B"}, "A and B"},
    {"ValueUsedTwice", "{1}{0}{1}", {"x", "y"}, "yxy"},
    {"PlaceholdersInValuesStayAsTyped", "<{0}|{1}>", {"{1}", "{0}"}, "<{1}|{0}>"},
    {"ValueMakingAPlaceholderWithTheTemplateStays", "{{0}1}", {"", "B"}, "{1}"},
    {"IndexWithoutValueIsCopied", "{0}{2}", {"A", "B"}, "A{2}"},
    {"BracesThatOpenNoPlaceholderAreCopied", "{ } {} {a} {0 x{", {"A"}, "{ } {} {a} {0 x{"},
    {"BraceBeforeAPlaceholder", "{{0}}", {"A"}, "{A}"},
    {"TwoDigitIndex", "{10}|{1}", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "ten"}, "ten|1"},
    {"HugeIndexIsCopied", "{99999999999999999999}", {"A"}, "{99999999999999999999}"},
    {"NoValues", "{0}", {}, "{0}"},
    {"EmptyPattern", "", {"A"}, ""},
    {"MultiByteTextAroundPlaceholders", "«{0}»—{1}", {"三分钟", "\u3000"}, "«三分钟»—\u3000"},
};
INSTANTIATE_TEST_SUITE_P(Cases, FillTemplate, ::testing::ValuesIn(kFillCases), case_name);

TEST(FillTemplateAppend, AppendsToWhatIsThere) {
    std::string out = "head ";
    const std::vector<std::string_view> values{"A"};
    append_filled_template(out, "{0}.", values);
    EXPECT_EQ(out, "head A.");
}

}  // namespace
}  // namespace lumacrest::test
