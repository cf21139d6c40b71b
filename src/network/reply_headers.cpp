/*
 * Picks the status or a header value out of a single reply line, without copying text.
 */
#include "network/reply_headers.h"

#include "util/text.h"

#include <charconv>

namespace lumacrest {

std::string_view without_line_end(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    return line;
}

std::optional<std::uint16_t> status_of_line(std::string_view line) {
    const std::size_t space = line.find(' ');
    // Three characters must follow the space: in `HTTP/2 200` the space is at 6 and the length is
    // 10, just enough.
    if (space == std::string_view::npos || line.size() < space + 4) return std::nullopt;
    std::uint16_t status = 0;
    const char* first = line.data() + space + 1;
    const auto [end, ec] = std::from_chars(first, first + 3, status);
    if (ec != std::errc() || end != first + 3) return std::nullopt;
    return status;
}

std::optional<std::string_view> header_value(std::string_view line, std::string_view name) {
    // The size test comes first, so that the character after the name can be read.
    if (line.size() <= name.size() || line[name.size()] != ':') return std::nullopt;
    if (!equals_ascii_case_insensitive(line.substr(0, name.size()), name)) return std::nullopt;
    return trim_unicode_whitespace(line.substr(name.size() + 1));
}

}  // namespace lumacrest
