/*
 * Feeds JSON cases through match_product_logos_for_params and compares the ids it answers, order
 * included, with the recorded ones. The readers turn a malformed case into a reported failure and
 * go on with the next, while a file that yields no case at all stops the check, so absent data
 * cannot pass for success. The whole set runs once under the program's own locale and once under
 * Turkish rules, because the lowering of letters is where a locale could change a match.
 */
#include "kie/logo_matching.h"

#include "support/assertions.h"
#include "support/temp_dir.h"
#include "support/turkish_locale.h"
#include "util/files.h"
#include "util/json.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cwctype>
#include <filesystem>
#include <string>
#include <vector>

namespace lumacrest::test {
namespace {

// The cases the page's matcher is checked against too: both sides must answer the same logos. The
// generated file holds the page's answers to seeded random cases, large libraries among them.
const std::filesystem::path kSharedData(LUMACREST_SHARED_TEST_DATA);
const std::filesystem::path kVectorFiles[] = {kSharedData / "logo_matching_vectors.json",
                                              kSharedData / "logo_matching_generated_vectors.json"};

struct MatchingCase {
    std::string name;
    GeneratorCardParams params;
    std::vector<ProductLogoRecord> logos;
    // The ids in the order the matcher must answer them, since the comparison is between whole
    // lists.
    std::vector<std::string> expected;
};

JsonResult<ProductLogoRecord> read_logo(const Json& value) {
    if (!value.is_object()) return json_fail(invalid_type(value, "a logo object"));
    ProductLogoRecord logo;
    logo.id = TRY(read_json_string(value.at("id")));
    logo.name = TRY(read_json_string(value.at("name")));
    logo.keywords = TRY(read_json_string_list(value.at("keywords")));
    // The cases carry no path, so one is made up from the id. The comparison looks at ids alone.
    logo.local_asset_path = "/builtin/logos/" + logo.id + ".png";
    return logo;
}

JsonResult<MatchingCase> read_case(const Json& value) {
    // The keys are checked before at() reads them, so a case that lacks one is answered with this
    // message.
    if (!value.is_object() || !value.contains("name") || !value.contains("params") || !value.contains("logos") ||
        !value.contains("expected"))
        return json_fail("a case needs name, params, logos and expected");
    MatchingCase c;
    c.name = TRY(read_json_string(value.at("name")));
    c.params = TRY(read_record<GeneratorCardParams>(value.at("params")));
    // One unreadable logo rejects the whole case, because TRY returns its error from read_case.
    for (const auto& logo : value.at("logos")) c.logos.push_back(TRY(read_logo(logo)));
    c.expected = TRY(read_json_string_list(value.at("expected")));
    return c;
}

// Returns a value, so it cannot use the ASSERT macros. Each EXPECT is followed by a plain check
// that leaves early or skips the case.
std::vector<MatchingCase> load_cases(const std::filesystem::path& file) {
    std::vector<MatchingCase> cases;
    const auto bytes = read_file_bytes(file);
    EXPECT_TRUE(bytes.has_value()) << file;
    if (!bytes) return cases;
    // The view looks straight into bytes without a copy, so bytes has to outlive the parse.
    const auto parsed =
        parse_strict_json(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    EXPECT_TRUE(parsed.has_value() && parsed->is_array()) << (parsed ? "not an array" : parsed.error());
    if (!parsed || !parsed->is_array()) return cases;
    for (const auto& value : *parsed) {
        auto c = read_case(value);
        EXPECT_TRUE(c.has_value()) << c.error();
        if (c) cases.push_back(std::move(*c));
    }
    return cases;
}

std::vector<std::string> ids_of(const std::vector<ProductLogoRecord>& logos) {
    std::vector<std::string> ids;
    for (const auto& logo : logos) ids.push_back(logo.id);
    return ids;
}

void expect_every_shared_case() {
    for (const auto& file : kVectorFiles) {
        SCOPED_TRACE(file.filename().string());
        const auto cases = load_cases(file);
        // Ends this function alone, so an empty first file also leaves the second one unchecked,
        // and the caller carries on.
        ASSERT_FALSE(cases.empty());
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(ids_of(match_product_logos_for_params(c.params, c.logos)), c.expected);
        }
    }
}

TEST(LogoMatching, SharedCases) { expect_every_shared_case(); }

TEST(LogoMatching, AnswersWholeCopiesOfTheMatchedRecords) {
    const ProductLogoRecord logo{"logo_custom_1", "我的品牌", {"Brand"}, "/data/logos/logo_custom_1.png", false, 7, 9};
    GeneratorCardParams params;
    // The title and the keyword differ in case, "BRAND" against "Brand", and still match.
    params.main_title = "BRAND 新品";
    EXPECT_EQ(match_product_logos_for_params(params, {logo}), std::vector<ProductLogoRecord>{logo});
}

// Neither the C library's locale nor ICU's default locale changes the mapping: under Turkish
// rules "I" would lower to a dotless "ı" and "insight" would no longer match "INSIGHT".
class TurkishLocale : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the temporary folder goes before the restorer
    // does, also when an ASSERT ends the test early.
    LocaleRestorer m_restorer;
    TempDir m_dir;
};

TEST_F(TurkishLocale, CapitalIStillLowersToADottedI) {
    const std::string turkish = set_turkish_c_locale(m_dir);
    ASSERT_FALSE(turkish.empty()) << "no Turkish C locale could be set or made with localedef";
    // Proves that the locale really maps "I" to U+0131, the dotless letter. Otherwise the test
    // could pass without trying anything.
    ASSERT_EQ(std::towlower(L'I'), static_cast<std::wint_t>(0x131)) << "the locale is not really Turkish";
    // ICU keeps a default locale apart from the C library's, so both have to be switched.
    ASSERT_TRUE(set_icu_default_locale("tr_TR"));

    const std::vector<ProductLogoRecord> logos{{"logo_insight", "Insight", {"INSIGHT"}, "", false, 0, 0}};
    // The titles put the word before a blank and Chinese text, before a Latin word, and between
    // Chinese characters in mixed case.
    for (const char* title : {"INSIGHT 洞察", "INSIGHT notes", "用Insight做笔记"}) {
        SCOPED_TRACE(title);
        GeneratorCardParams params;
        params.main_title = title;
        EXPECT_EQ(ids_of(match_product_logos_for_params(params, logos)), std::vector<std::string>{"logo_insight"});
    }
    // Runs while both Turkish locales are still set, so the recorded answers must hold under them
    // too.
    expect_every_shared_case();
}

}  // namespace
}  // namespace lumacrest::test
