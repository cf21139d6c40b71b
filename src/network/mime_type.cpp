/*
 * Checks a media type with a small hand-written scanner. The readers share one position: each
 * takes it by reference, moves it past what it accepted, and the next one goes on from there. The
 * first reader to fail without an alternative ends the whole check.
 */
#include "network/mime_type.h"

#include <cstring>

namespace lumacrest {

namespace {

bool is_token_char(char c) {
    if (c >= '0' && c <= '9') return true;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    // strchr also finds the NUL that ends its list, so NUL has to be ruled out first.
    return c != '\0' && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

// Reads a run of token characters at `pos`; false when there is none.
bool read_token(std::string_view text, std::size_t& pos) {
    const std::size_t start = pos;
    while (pos < text.size() && is_token_char(text[pos])) ++pos;
    return pos > start;
}

void skip_blanks(std::string_view text, std::size_t& pos) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
}

bool read_quoted_string(std::string_view text, std::size_t& pos) {
    if (pos >= text.size() || text[pos] != '"') return false;
    for (++pos; pos < text.size(); ++pos) {
        const auto c = static_cast<unsigned char>(text[pos]);
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c == '\\') {
            if (++pos >= text.size()) return false;
        } else if ((c < 0x20 && c != '\t') || c == 0x7f) {
            return false;
        }
    }
    return false;
}

bool read_parameter(std::string_view text, std::size_t& pos) {
    if (!read_token(text, pos) || pos >= text.size() || text[pos] != '=') return false;
    ++pos;
    // A failed read_token has not moved the position, so the quoted form is tried from the same
    // character.
    return read_token(text, pos) || read_quoted_string(text, pos);
}

bool is_valid_mime_type(std::string_view text) {
    std::size_t pos = 0;
    if (!read_token(text, pos) || pos >= text.size() || text[pos] != '/') return false;
    ++pos;
    if (!read_token(text, pos)) return false;
    while (true) {
        skip_blanks(text, pos);
        // The end is accepted only after the subtype or a complete parameter, so `text/plain;`
        // fails: its semicolon demands a parameter.
        if (pos == text.size()) return true;
        if (text[pos] != ';') return false;
        ++pos;
        skip_blanks(text, pos);
        if (!read_parameter(text, pos)) return false;
    }
}

}  // namespace

std::expected<void, std::string> check_mime_type(std::string_view mime_type) {
    if (is_valid_mime_type(mime_type)) return {};
    return std::unexpected("invalid MIME type: " + std::string(mime_type));
}

}  // namespace lumacrest
