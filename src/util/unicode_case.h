#pragma once

#include <string>
#include <string_view>

namespace lumacrest {

// The full Unicode lower-case mapping of the root locale: context-sensitive where Unicode says so
// (a final capital sigma becomes "ς"), one-to-many where it says so ("İ" becomes "i̇"), and the
// same whatever locale the process or the user runs under, so "I" never becomes a dotless "ı".
// Bytes that are not UTF-8 pass through unchanged.
std::string lowercase_unicode(std::string_view text);
// The same, appended to `out`, for callers that reuse one buffer for many texts.
void append_lowercase_unicode(std::string& out, std::string_view text);

}  // namespace lumacrest
