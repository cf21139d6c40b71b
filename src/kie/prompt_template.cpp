/*
 * Fills numbered placeholders in a text pattern. The scan goes from brace to brace, placeholder_at
 * decides whether one opens a placeholder, and the text in between is copied in blocks.
 */
#include "kie/prompt_template.h"

#include <cstddef>
#include <optional>

namespace lumacrest {

namespace {

struct Placeholder {
    std::size_t index;
    std::size_t length;  // of "{k}", braces included
};

// The placeholder that starts at pattern[pos], a '{'; none unless decimal digits and '}' follow.
std::optional<Placeholder> placeholder_at(std::string_view pattern, std::size_t pos) {
    std::size_t index = 0;
    std::size_t end = pos + 1;
    for (; end < pattern.size() && pattern[end] >= '0' && pattern[end] <= '9'; ++end) {
        // Stops at a tenth digit, so the index is at most 999999999 and cannot overflow.
        if (end - pos > 9) return std::nullopt;  // no template has that many values
        index = index * 10 + static_cast<std::size_t>(pattern[end] - '0');
    }
    if (end == pos + 1 || end >= pattern.size() || pattern[end] != '}') return std::nullopt;
    return Placeholder{index, end + 1 - pos};
}

}  // namespace

void append_filled_template(std::string& out, std::string_view pattern, std::span<const std::string_view> values) {
    std::size_t copied = 0;
    for (std::size_t pos = pattern.find('{'); pos != std::string_view::npos; pos = pattern.find('{', pos + 1)) {
        const auto placeholder = placeholder_at(pattern, pos);
        // The brace stays in the uncopied stretch and the search resumes one character on: in
        // "{{0}" the second brace still opens a placeholder.
        if (!placeholder || placeholder->index >= values.size()) continue;
        out.append(pattern.substr(copied, pos - copied));
        out.append(values[placeholder->index]);
        copied = pos + placeholder->length;
        // The loop adds one, so the search resumes right after the closing brace.
        pos = copied - 1;
    }
    out.append(pattern.substr(copied));
}

std::string fill_template(std::string_view pattern, std::span<const std::string_view> values) {
    std::string out;
    std::size_t size = pattern.size();
    for (const auto value : values) size += value.size();
    // Enough when no placeholder repeats; otherwise the string grows.
    out.reserve(size);
    append_filled_template(out, pattern, values);
    return out;
}

}  // namespace lumacrest
