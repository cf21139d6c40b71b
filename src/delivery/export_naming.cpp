#include "delivery/export_naming.h"

#include "util/text.h"

#include <string>

namespace lumacrest {

namespace {

constexpr std::size_t kMaxStemCodePoints = 36;
constexpr std::uint64_t kNumberModulus = 1'000'000;
constexpr std::size_t kNumberDigits = 6;

// Characters no file name on any desktop system should carry, and every control character.
// All are ASCII, so a byte test is a code-point test: UTF-8 multi-byte sequences never hold them.
bool is_unsafe_stem_byte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return true;
    switch (c) {
    case '"':
    case '*':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '\\':
    case '|': return true;
    default: return false;
    }
}

std::string ratio_part(std::string_view aspect_ratio) {
    std::string out(aspect_ratio);
    for (char& c : out)
        if (c == ':') c = 'x';
    return out;
}

// The magnitude as unsigned, so the most negative value does not overflow.
std::string number_part(std::int64_t number) {
    const auto bits = static_cast<std::uint64_t>(number);
    const std::uint64_t magnitude = number < 0 ? 0 - bits : bits;
    std::string digits = std::to_string(magnitude % kNumberModulus);
    digits.insert(0, kNumberDigits - digits.size(), '0');
    return digits;
}

std::string_view extension_part(std::string_view extension) {
    std::string_view ext = trim_unicode_whitespace(extension);
    while (!ext.empty() && ext.front() == '.') ext.remove_prefix(1);
    const std::string lowered = ascii_lowercase(ext);
    if (lowered == "jpg" || lowered == "jpeg") return "jpg";
    if (lowered == "webp") return "webp";
    return "png";
}

}  // namespace

std::string sanitize_filename_stem(std::string_view title) {
    std::string stem(take_code_points(trim_unicode_whitespace(title), kMaxStemCodePoints));
    bool only_underscores = true;
    for (char& c : stem) {
        if (is_unsafe_stem_byte(c)) c = '_';
        if (c != '_') only_underscores = false;
    }
    return only_underscores ? std::string(kDefaultExportStem) : stem;
}

std::string format_export_filename_with_ext(std::string_view title, std::string_view aspect_ratio, std::int64_t number,
                                            std::string_view extension) {
    std::string name = sanitize_filename_stem(title);
    name += '_';
    name += ratio_part(aspect_ratio);
    name += '_';
    name += number_part(number);
    name += '.';
    name += extension_part(extension);
    return name;
}

}  // namespace lumacrest
