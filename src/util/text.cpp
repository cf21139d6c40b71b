/*
 * Scans and repairs UTF-8 text and compares text by ASCII case. The scanning functions step
 * through decode_utf8, which moves the position forward by at least one byte even on bad input, so
 * their loops end. The ASCII case functions leave bytes from 0x80 up alone and so cannot break a
 * multi-byte sequence.
 */
#include "util/text.h"

namespace lumacrest {

bool is_unicode_whitespace(char32_t cp) {
    switch (cp) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000: return true;
    // These eleven spaces and the fourteen cases above make up the 25.
    default: return cp >= 0x2000 && cp <= 0x200A;
    }
}

// The position must be inside the text, as the first byte is read unchecked.
char32_t decode_utf8(std::string_view s, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b0 = byte(pos);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    std::size_t len = 0;
    char32_t cp = 0;
    // The smallest value that needs this length; it exposes overlong forms such as C0 80, which
    // would decode to 0.
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        // A stray continuation byte, or a byte from 0xF8 up, starts no sequence.
        ++pos;
        return 0xFFFD;
    }
    if (pos + len > s.size()) {
        // Only one byte is skipped, so E2 82 at the end of the text yields two U+FFFD.
        ++pos;
        return 0xFFFD;
    }
    for (std::size_t i = 1; i < len; ++i) {
        const unsigned char b = byte(pos + i);
        if ((b & 0xC0) != 0x80) {
            // The byte that broke the sequence is decoded afresh on the next call: C3 41 gives
            // U+FFFD, then `A`.
            ++pos;
            return 0xFFFD;
        }
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return 0xFFFD;
    }
    pos += len;
    return cp;
}

// Picks the shortest form by range, so U+20AC becomes E2 82 AC. The value is not checked: a
// surrogate would give bytes that is_valid_utf8 refuses.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

namespace {
// True when the bytes at [pos, next) are a real encoding of `cp` (not a replacement for a bad byte).
bool decoded_cleanly(std::string_view s, std::size_t pos, std::size_t next, char32_t cp) {
    // A real U+FFFD takes three bytes, EF BF BD, while a bad byte advances by one.
    return cp != 0xFFFD || (next - pos == 3 && s.substr(pos, 3) == "\xEF\xBF\xBD");
}
}  // namespace

std::string_view trim_unicode_whitespace(std::string_view s) {
    // The size stands for "nothing found yet". For " a b " begin becomes 1 and end 4, giving "a
    // b"; an all-blank text leaves end at 0 and yields an empty view. The result points into the
    // input, which must outlive it.
    std::size_t begin = s.size();
    std::size_t end = 0;
    for (std::size_t pos = 0; pos < s.size();) {
        const std::size_t start = pos;
        if (!is_unicode_whitespace(decode_utf8(s, pos))) {
            if (begin == s.size()) begin = start;
            end = pos;
        }
    }
    return begin < end ? s.substr(begin, end - begin) : std::string_view{};
}

std::size_t count_code_points(std::string_view s) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < s.size(); ++count) decode_utf8(s, pos);
    return count;
}

std::string_view take_code_points(std::string_view s, std::size_t limit) {
    std::size_t pos = 0;
    for (std::size_t n = 0; n < limit && pos < s.size(); ++n) decode_utf8(s, pos);
    // The cut falls between decoded steps, so it never splits a valid sequence.
    return s.substr(0, pos);
}

bool is_valid_utf8(std::string_view s) {
    for (std::size_t pos = 0; pos < s.size();) {
        const std::size_t start = pos;
        const char32_t cp = decode_utf8(s, pos);
        if (!decoded_cleanly(s, start, pos, cp)) return false;
    }
    return true;
}

std::string to_valid_utf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    // Each bad byte grows to three, so the output can exceed the reserved size.
    for (std::size_t pos = 0; pos < s.size();) append_utf8(out, decode_utf8(s, pos));
    return out;
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ascii_lowercase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii_lower(c);
    return out;
}

bool equals_ascii_case_insensitive(std::string_view a, std::string_view b) {
    // Also keeps the index below within both texts.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

}  // namespace lumacrest
