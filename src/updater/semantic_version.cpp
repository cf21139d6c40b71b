/*
 * Parses, prints and orders semantic versions. Parsing peels the text from the right: build
 * metadata first, then the pre-release, and what remains must be exactly three dot-separated
 * numbers. The ordering relies on what parsing enforces, above all that numeric pre-release
 * identifiers have no leading zeros, so versions filled in by hand must keep to the same rules.
 */
#include "updater/semantic_version.h"

#include "util/text.h"

#include <algorithm>

namespace lumacrest {

namespace {

// Feed texts can be anything; the message shows a bounded, valid piece of them.
StudioError invalid_version(std::string_view text) {
    constexpr std::size_t kShown = 64;
    std::string shown = to_valid_utf8(take_code_points(text, kShown));
    // Length is counted in code points, not bytes, to match how the text was cut.
    if (count_code_points(text) > kShown) shown += "…";
    return StudioError::validation("版本号格式无效：" + shown);
}

bool is_identifier_char(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

bool is_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), is_identifier_char); }

bool has_leading_zero(std::string_view digits) { return digits.size() > 1 && digits.front() == '0'; }

// Keeps empty pieces: "1..2" gives "1", "" and "2", and an empty text gives one empty piece, so
// the callers' checks refuse stray dots. The views point into the given text.
std::vector<std::string_view> split_dots(std::string_view text) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) return parts;
        start = dot + 1;
    }
}

// Writes to the output only on success.
bool read_number(std::string_view digits, std::uint64_t& out) {
    if (!is_digits(digits) || has_leading_zero(digits)) return false;
    std::uint64_t value = 0;
    for (const char c : digits) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, since unsigned arithmetic would wrap silently. With
        // 1844674407370955161 read so far, a next digit 5 reaches exactly UINT64_MAX and passes,
        // while for 6 the bound drops to 1844674407370955160 and the number is refused.
        if (value > (UINT64_MAX - digit) / 10) return false;
        value = value * 10 + digit;
    }
    out = value;
    return true;
}

// Identifiers of the pre-release or the build metadata; only the pre-release refuses leading zeros.
bool read_identifiers(std::string_view text, bool numbers_without_leading_zero, std::vector<std::string>& out) {
    for (const auto part : split_dots(text)) {
        if (!is_identifier(part)) return false;
        if (numbers_without_leading_zero && is_digits(part) && has_leading_zero(part)) return false;
        // Identifiers added before a later one fails stay in the list; the parser then drops the
        // whole version.
        out.emplace_back(part);
    }
    return true;
}

void append_joined(std::string& out, const std::vector<std::string>& identifiers) {
    for (std::size_t i = 0; i < identifiers.size(); ++i) {
        if (i > 0) out += '.';
        out += identifiers[i];
    }
}

// Numeric identifiers have no leading zeros, so the longer one is the larger; equal lengths
// compare digit by digit. No identifier is too long to compare.
std::strong_ordering compare_identifiers(std::string_view a, std::string_view b) {
    const bool a_numeric = is_digits(a);
    const bool b_numeric = is_digits(b);
    if (a_numeric && b_numeric) {
        // "9" against "10" is decided by length, 1 below 2, where a plain text comparison would
        // put "10" first.
        if (a.size() != b.size()) return a.size() <=> b.size();
        return a.compare(b) <=> 0;
    }
    if (a_numeric != b_numeric) return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.compare(b) <=> 0;
}

}  // namespace

std::string SemanticVersion::text() const {
    std::string out = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    if (!pre_release.empty()) {
        out += '-';
        append_joined(out, pre_release);
    }
    if (!build.empty()) {
        out += '+';
        append_joined(out, build);
    }
    return out;
}

Result<SemanticVersion> parse_semantic_version(std::string_view text) {
    std::string_view rest = text;
    // Only one lower-case "v" is dropped; in "vv1.2.3" the second one makes the major number fail.
    if (rest.starts_with('v')) rest.remove_prefix(1);

    SemanticVersion version;
    // The "+" must be split off before the "-", because build metadata may itself contain dashes:
    // in "1.0.0+a-b" the dash belongs to the build. A second "+" lands in the metadata and is
    // refused there.
    if (const std::size_t plus = rest.find('+'); plus != std::string_view::npos) {
        if (!read_identifiers(rest.substr(plus + 1), false, version.build)) return fail(invalid_version(text));
        rest = rest.substr(0, plus);
    }
    // Splits at the first dash only, so "1.0.0-x-y" has the single identifier "x-y".
    if (const std::size_t dash = rest.find('-'); dash != std::string_view::npos) {
        if (!read_identifiers(rest.substr(dash + 1), true, version.pre_release)) return fail(invalid_version(text));
        rest = rest.substr(0, dash);
    }
    const auto core = split_dots(rest);
    if (core.size() != 3 || !read_number(core[0], version.major) || !read_number(core[1], version.minor) ||
        !read_number(core[2], version.patch))
        return fail(invalid_version(text));
    return version;
}

std::strong_ordering compare_precedence(const SemanticVersion& a, const SemanticVersion& b) {
    if (const auto c = a.major <=> b.major; c != 0) return c;
    if (const auto c = a.minor <=> b.minor; c != 0) return c;
    if (const auto c = a.patch <=> b.patch; c != 0) return c;
    // A release ranks above its pre-releases.
    if (a.pre_release.empty() || b.pre_release.empty()) return a.pre_release.empty() <=> b.pre_release.empty();
    const std::size_t shared = std::min(a.pre_release.size(), b.pre_release.size());
    for (std::size_t i = 0; i < shared; ++i)
        if (const auto c = compare_identifiers(a.pre_release[i], b.pre_release[i]); c != 0) return c;
    // Reached when the shared identifiers are all equal: "alpha" against "alpha.1" compares 1 with
    // 2, so the shorter list is lower.
    return a.pre_release.size() <=> b.pre_release.size();
}

}  // namespace lumacrest
