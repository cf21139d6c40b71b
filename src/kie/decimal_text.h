#pragma once

#include <optional>
#include <string_view>

namespace lumacrest {

// Reads a whole text as a decimal floating-point number: an optional sign, then digits with an
// optional fraction ("5.", ".5") and an optional exponent, or one of the words inf, infinity and
// nan in any letter case. Nothing may surround it, not even blanks. A value beyond the range of a
// double reads as an infinity, one below it as zero.
std::optional<double> read_decimal_text(std::string_view text);

}  // namespace lumacrest
