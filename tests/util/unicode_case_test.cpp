/*
 * Checks that lowercase_unicode and append_lowercase_unicode give the root locale's full mapping
 * whatever locale the process is set to. One table serves both tests: the first runs it in the
 * starting locale, the second under a Turkish C library locale, then under three ICU defaults, and
 * last under C.UTF-8. The expected texts never change between runs, so a mapping that followed a
 * default locale would fail on a row such as the plain capital I.
 */
#include "util/unicode_case.h"

#include "support/temp_dir.h"
#include "support/turkish_locale.h"

#include <gtest/gtest.h>
#include <unicode/uloc.h>

#include <clocale>
#include <cstdlib>
#include <cwctype>
#include <string>
#include <vector>

namespace lumacrest {
namespace {

struct Case {
    const char* name;
    std::string in;
    std::string out;
};

const std::vector<Case>& mapping_cases() {
    // Lowercasing depends on neighbours as well as on the letter: a capital sigma gives U+03C2 at
    // a word end and U+03C3 elsewhere. The NUL row passes a length of 3, since the literal alone
    // would end at the NUL. In the last row FF and the final C3 stay, while the valid pair C3 80
    // between them still lowers to C3 A0.
    static const std::vector<Case> cases = {
        {"empty", "", ""},
        {"ASCII", "Hello WORLD 123", "hello world 123"},
        {"capital I is a dotted i", "I", "i"},
        {"capital I with dot keeps its dot as a combining mark", "\u0130stanbul", "i\u0307stanbul"},
        {"dotless i stays", "\u0131", "\u0131"},
        {"Greek sigma at a word end is final", "\u039F\u0394\u039F\u03A3", "\u03BF\u03B4\u03BF\u03C2"},
        {"Greek sigma inside a word is not", "\u03A3\u0391 \u039F\u0394\u039F\u03A3 \u03A4\u0395\u03A3\u03A4",
         "\u03C3\u03B1 \u03BF\u03B4\u03BF\u03C2 \u03C4\u03B5\u03C3\u03C4"},
        {"capital sharp s", "\u1E9E STRASSE", "\u00DF strasse"},
        {"Cyrillic", "\u041F\u0420\u0418\u0412\u0415\u0422 \u041C\u0438\u0440",
         "\u043F\u0440\u0438\u0432\u0435\u0442 \u043C\u0438\u0440"},
        {"Chinese passes through", "爆款封面（第1期）：三分钟", "爆款封面（第1期）：三分钟"},
        {"Japanese and Korean pass through", "カバー 表紙 표지", "カバー 表紙 표지"},
        {"full-width Latin", "\uFF21\uFF22\uFF23", "\uFF41\uFF42\uFF43"},
        {"emoji pass through", "😀 OK", "😀 ok"},
        {"Chinese mixed with Latin", "iPhone 16 PRO 评测", "iphone 16 pro 评测"},
        {"NUL bytes pass through", std::string("A\0B", 3), std::string("a\0b", 3)},
        // Lithuanian would keep the dot above: i, U+0307, U+0300.
        {"capital I with grave", "\u00CC", "\u00EC"},
        // Each capital dotted I grows from two bytes to three.
        {"much longer when lowered",
         "\u0130\u0130\u0130\u0130\u0130\u0130\u0130\u0130\u0130\u0130\u0130\u0130\u0130\u0130\u0130\u0130",
         "i\u0307i\u0307i\u0307i\u0307i\u0307i\u0307i\u0307i\u0307i\u0307i\u0307i\u0307i\u0307i\u0307i\u0307i\u0307"
         "i\u0307"},
        {"bytes that are not UTF-8 pass through", "\xFF\xC3\x80\xC3", "\xFF\xC3\xA0\xC3"},
    };
    return cases;
}

void expect_every_mapping() {
    for (const auto& c : mapping_cases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lowercase_unicode(c.in), c.out);
        // Starting from a text that is not empty shows that appending keeps what was there.
        std::string appended = "前缀 ";
        append_lowercase_unicode(appended, c.in);
        EXPECT_EQ(appended, "前缀 " + c.out);
    }
}

TEST(UnicodeCaseTest, FullMappingOfTheRootLocale) { expect_every_mapping(); }

class DefaultLocales : public ::testing::Test {
protected:
    // A failed ASSERT here leaves only this helper; the test is marked as failed and goes on after
    // the call. Reading the default back shows that ICU took the name unchanged.
    static void set_icu_default(const char* locale) {
        ASSERT_TRUE(test::set_icu_default_locale(locale)) << locale;
        ASSERT_STREQ(uloc_getDefault(), locale);
    }
    // Declared before m_dir, so it is destroyed after it. The locales the test changes belong to
    // the whole process.
    test::LocaleRestorer m_restorer;
    test::TempDir m_dir;
};

// The process's own locale and ICU's default locale are both set to ones whose rules differ
// from the root locale's; the mapping stays the same.
TEST_F(DefaultLocales, TurkishAndLithuanianChangeNothing) {
    const std::string turkish = test::set_turkish_c_locale(m_dir);
    // An empty name means that no Turkish locale was set. ADD_FAILURE records this without ending
    // the test, so the ICU runs below still happen.
    if (turkish.empty()) {
        ADD_FAILURE() << "no Turkish C locale could be set or made with localedef";
    } else {
        SCOPED_TRACE("C library locale " + turkish);
        // The locale really is Turkish: the C library lowers I to a dotless i here.
        EXPECT_EQ(std::towlower(L'I'), static_cast<std::wint_t>(0x131));
        expect_every_mapping();
    }
    for (const char* icu_default : {"tr_TR", "az", "lt_LT"}) {
        SCOPED_TRACE(std::string("ICU default locale ") + icu_default);
        set_icu_default(icu_default);
        expect_every_mapping();
    }
    // Only the C library locale changes here; ICU's default stays as the last round left it.
    ASSERT_TRUE(std::setlocale(LC_ALL, "C.UTF-8"));
    SCOPED_TRACE("C.UTF-8");
    expect_every_mapping();
}

}  // namespace
}  // namespace lumacrest
