#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lumacrest {

// The 25 code points that Unicode marks White_Space.
bool is_unicode_whitespace(char32_t cp);

// Removes Unicode white space from both ends; invalid UTF-8 bytes are kept as they are.
std::string_view trim_unicode_whitespace(std::string_view text);
inline std::string trim_copy(std::string_view text) { return std::string(trim_unicode_whitespace(text)); }
inline bool is_blank(std::string_view text) { return trim_unicode_whitespace(text).empty(); }

// Counts code points (an invalid byte counts as one).
std::size_t count_code_points(std::string_view text);
// The first `limit` code points.
std::string_view take_code_points(std::string_view text, std::size_t limit);

// Decodes one code point at `pos` and advances it; an invalid byte yields U+FFFD and advances by one.
char32_t decode_utf8(std::string_view text, std::size_t& pos);
void append_utf8(std::string& out, char32_t cp);
bool is_valid_utf8(std::string_view text);
// Replaces every invalid UTF-8 sequence with U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

char ascii_lower(char c);
std::string ascii_lowercase(std::string_view text);
// Same length, A-Z compared as a-z, every other byte exact.
bool equals_ascii_case_insensitive(std::string_view a, std::string_view b);

}  // namespace lumacrest
