/*
 * Trims the key, then refuses it if a control character is left inside.
 */
#include "kie/bearer_token.h"

#include "util/text.h"

namespace lumacrest {

namespace {

bool is_control(char32_t cp) { return cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F); }

// Checks code points, not bytes, because bytes 0x80 to 0x9F also occur inside ordinary multi-byte
// characters. decode_utf8 advances pos.
bool holds_control_character(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        if (is_control(decode_utf8(text, pos))) return true;
    }
    return false;
}

}  // namespace

Result<std::string> bearer_token(std::string_view api_key) {
    const std::string_view key = trim_unicode_whitespace(api_key);
    if (holds_control_character(key)) return fail(StudioError::validation(std::string(kInvalidApiKeyMessage)));
    return std::string(key);
}

}  // namespace lumacrest
