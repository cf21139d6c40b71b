#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace lumacrest {

// One header line as libcurl hands it over, without its CR LF.
std::string_view without_line_end(std::string_view line);

// The status of a status line ("HTTP/1.1 302 Found" gives 302); none when it has no three-digit
// status.
std::optional<std::uint16_t> status_of_line(std::string_view line);

// The value of the line when it is the named header (its name matched without regard to ASCII
// case), trimmed; none for any other line.
std::optional<std::string_view> header_value(std::string_view line, std::string_view name);

}  // namespace lumacrest
