#pragma once

#include "support/temp_dir.h"

#include <string>

namespace lumacrest::test {

// Sets the C library's Turkish locale for the whole process (I lowers to a dotless i there),
// making it for this run in `dir` when the machine has none installed. Answers the locale's name,
// or empty when neither works. The caller restores the "C" locale and unsets LOCPATH.
std::string set_turkish_c_locale(const TempDir& dir);

}  // namespace lumacrest::test
