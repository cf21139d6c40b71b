/*
 * Appends JSON to the caller's string as the calls arrive. Commas come from before_value, which
 * relies on two pieces of state: a stack telling whether each open container is still empty, and a
 * flag saying that a key was just written. Callers must pair each begin with its matching end, and
 * follow each key with exactly one value.
 */
#include "util/json_writer.h"

#include "util/text.h"

#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <cmath>

namespace lumacrest {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// The escapes of a compact dump that does not force ASCII: the two-letter forms where they exist,
// \u00XX for the other control characters, everything else as it is.
void append_escaped(std::string& out, std::string_view text) {
    // Start of the run not yet copied. Runs are appended whole: for `a"b` the loop adds `a` and
    // the escaped quote, and the last append adds `b`.
    std::size_t plain_from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(text, plain_from, i - plain_from);
        plain_from = i + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            out += "\\u00";
            out += kHexDigits[c >> 4];
            out += kHexDigits[c & 0xF];
        }
    }
    out.append(text, plain_from);
}

bool is_ascii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace

// Runs exactly once per value; a second call would add a stray comma. In `{"a":1,"b":2}` key a
// finds the object empty, 1 only clears the flag, and key b adds the comma.
void JsonWriter::before_value() {
    if (m_after_key) {
        m_after_key = false;
        return;
    }
    // A value outside any container needs no comma.
    if (m_empty.empty()) return;
    if (!m_empty.back()) m_out += ',';
    m_empty.back() = false;
}

JsonWriter& JsonWriter::begin_object() {
    // Must come before the push, since the comma belongs to the parent container.
    before_value();
    m_out += '{';
    m_empty.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::end_object() {
    m_out += '}';
    // Needs an open container; the parent was already marked as not empty when this one began.
    m_empty.pop_back();
    return *this;
}

JsonWriter& JsonWriter::begin_array() {
    before_value();
    m_out += '[';
    m_empty.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::end_array() {
    m_out += ']';
    m_empty.pop_back();
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
    // Writing the name as a string value gives it the comma and the escaping. The flag is set only
    // afterwards, or before_value would use it up on the name itself.
    value(name);
    m_out += ':';
    m_after_key = true;
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view text) {
    before_value();
    if (!is_ascii(text) && !is_valid_utf8(text)) {
        // Rare: let the library decide how each broken sequence is replaced.
        m_out += nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        return *this;
    }
    m_out += '"';
    append_escaped(m_out, text);
    m_out += '"';
    return *this;
}

JsonWriter& JsonWriter::value(const std::optional<std::string>& text) {
    return text ? value(std::string_view(*text)) : null();
}

JsonWriter& JsonWriter::value(bool flag) {
    before_value();
    m_out += flag ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::value(std::int64_t number) {
    before_value();
    // The longest 64-bit integer takes 20 characters, so to_chars cannot run out of room and its
    // error code is not needed.
    std::array<char, 24> digits;
    const auto end = std::to_chars(digits.begin(), digits.end(), number).ptr;
    m_out.append(digits.begin(), end);
    return *this;
}

JsonWriter& JsonWriter::value(std::uint64_t number) {
    before_value();
    std::array<char, 24> digits;
    const auto end = std::to_chars(digits.begin(), digits.end(), number).ptr;
    m_out.append(digits.begin(), end);
    return *this;
}

JsonWriter& JsonWriter::value(double number) {
    before_value();
    // JSON has no form for NaN or infinity, and the library's to_chars expects a finite number.
    if (!std::isfinite(number)) {
        m_out += "null";
        return *this;
    }
    // The library's own shortest round-trip form, so numbers read back exactly and match its dumps.
    std::array<char, 64> digits;
    const char* end = nlohmann::detail::to_chars(digits.data(), digits.data() + digits.size(), number);
    m_out.append(digits.data(), static_cast<std::size_t>(end - digits.data()));
    return *this;
}

JsonWriter& JsonWriter::value(std::span<const std::string> texts) {
    begin_array();
    for (const auto& text : texts) value(std::string_view(text));
    return end_array();
}

JsonWriter& JsonWriter::null() {
    before_value();
    m_out += "null";
    return *this;
}

// The text must be one complete JSON value: it is neither parsed nor escaped, and an empty one
// would leave a key without its value.
JsonWriter& JsonWriter::raw(std::string_view json) {
    before_value();
    m_out += json;
    return *this;
}

}  // namespace lumacrest
