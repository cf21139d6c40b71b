#pragma once

#include "support/temp_dir.h"

#include <string>

namespace lumacrest::test {

// Sets the C library's Turkish locale for the whole process (I lowers to a dotless i there),
// making it for this run in `dir` when the machine has none installed. Answers the locale's name,
// or empty when neither works. Pair it with a LocaleRestorer.
std::string set_turkish_c_locale(const TempDir& dir);

// Sets ICU's default locale; false when ICU refuses it.
bool set_icu_default_locale(const char* locale);

// Puts back the "C" locale, LOCPATH and ICU's default locale of the test run when it goes.
class LocaleRestorer {
public:
    LocaleRestorer() = default;
    ~LocaleRestorer();
    LocaleRestorer(const LocaleRestorer&) = delete;
    LocaleRestorer& operator=(const LocaleRestorer&) = delete;
};

}  // namespace lumacrest::test
