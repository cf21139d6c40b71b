#include "kie/decimal_text.h"

#include "util/text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace lumacrest {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The number part after the sign: digits with at most one point, at least one digit, then an
// optional exponent with at least one digit. The parser below would also take hex forms and
// "nan(...)", which are not numbers here.
bool is_decimal_syntax(std::string_view text) {
    std::size_t i = 0;
    std::size_t digits = 0;
    while (i < text.size() && is_digit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_digit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        const std::size_t exponent_start = i;
        while (i < text.size() && is_digit(text[i])) ++i;
        if (i == exponent_start) return false;
    }
    return i == text.size();
}

// For a number the parser found out of range: whether it is too large (rather than too small).
// Its decimal magnitude is the count of digits before the point (less the leading zeros after the
// point when there are none) plus the exponent; overflow needs it above +300, underflow below -300.
bool magnitude_is_large(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == '0') ++i;
    long long magnitude = 0;
    while (i < text.size() && is_digit(text[i])) ++i, ++magnitude;
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (magnitude == 0) {
            while (i < text.size() && text[i] == '0') ++i, --magnitude;
        }
        while (i < text.size() && is_digit(text[i])) ++i;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        const bool negative = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        long long exponent = 0;
        // Saturates: any exponent this large decides the matter alone.
        while (i < text.size() && is_digit(text[i]) && exponent < 1'000'000'000)
            exponent = exponent * 10 + (text[i++] - '0');
        magnitude += negative ? -exponent : exponent;
    }
    return magnitude > 0;
}

}  // namespace

std::optional<double> read_decimal_text(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const double sign = negative ? -1.0 : 1.0;
    const std::string lowered = ascii_lowercase(text);
    if (lowered == "inf" || lowered == "infinity") return sign * std::numeric_limits<double>::infinity();
    if (lowered == "nan") return std::numeric_limits<double>::quiet_NaN();
    if (!is_decimal_syntax(text)) return std::nullopt;

    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc::result_out_of_range)
        return sign * (magnitude_is_large(text) ? std::numeric_limits<double>::infinity() : 0.0);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return sign * value;
}

}  // namespace lumacrest
