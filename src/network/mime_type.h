#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace lumacrest {

// Checks a media type as a Content-Type header takes it: "type/subtype" in token characters,
// optionally followed by "; name=value" parameters (value a token or a quoted string). Nothing
// else passes, so no line break or control character can reach a header or a form part.
std::expected<void, std::string> check_mime_type(std::string_view mime_type);

}  // namespace lumacrest
