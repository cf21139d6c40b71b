/*
 * Switches the C library and ICU to another locale and back. An installed Turkish locale is tried
 * first; otherwise localedef builds one in the test's folder and LOCPATH leads setlocale to it.
 */
#include "support/turkish_locale.h"

#include <unicode/uloc.h>

#include <clocale>
#include <cstdlib>

namespace lumacrest::test {

std::string set_turkish_c_locale(const TempDir& dir) {
    if (std::setlocale(LC_ALL, "tr_TR.UTF-8")) return "tr_TR.UTF-8";
    const std::string made = (dir.path() / "tr_TR.UTF-8").string();
    const std::string command = "localedef -i tr_TR -f UTF-8 '" + made + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return {};
    ::setenv("LOCPATH", dir.path().c_str(), 1);
    if (std::setlocale(LC_ALL, "tr_TR.UTF-8")) return "tr_TR.UTF-8";
    return {};
}

bool set_icu_default_locale(const char* locale) {
    // ICU calls do nothing when the status already holds an error, so it must start at zero.
    UErrorCode status = U_ZERO_ERROR;
    uloc_setDefault(locale, &status);
    return U_SUCCESS(status);
}

LocaleRestorer::~LocaleRestorer() {
    // These are fixed values, not ones saved earlier.
    std::setlocale(LC_ALL, "C");
    ::unsetenv("LOCPATH");
    set_icu_default_locale("en_US");
}

}  // namespace lumacrest::test
