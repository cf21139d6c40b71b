#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumacrest {

// Writes compact JSON straight into one text, in the order the calls come, with no tree in
// between. The output is byte for byte what a compact dump of the same ordered document gives:
// the same number forms (60.0 for a whole double, null for one that is not finite), the same
// escapes, and invalid UTF-8 replaced.
class JsonWriter {
public:
    explicit JsonWriter(std::string& out) : m_out(out) {}

    JsonWriter& begin_object();
    JsonWriter& end_object();
    JsonWriter& begin_array();
    JsonWriter& end_array();
    // The key of the next member of the open object.
    JsonWriter& key(std::string_view name);

    JsonWriter& value(std::string_view text);
    JsonWriter& value(const char* text) { return value(std::string_view(text)); }
    JsonWriter& value(const std::string& text) { return value(std::string_view(text)); }
    JsonWriter& value(const std::optional<std::string>& text);
    JsonWriter& value(bool flag);
    JsonWriter& value(std::int64_t number);
    JsonWriter& value(std::uint64_t number);
    JsonWriter& value(std::uint32_t number) { return value(std::uint64_t{number}); }
    JsonWriter& value(double number);
    JsonWriter& value(std::span<const std::string> texts);
    JsonWriter& value(const std::vector<std::string>& texts) { return value(std::span<const std::string>(texts)); }
    JsonWriter& null();
    // A value that is already JSON text.
    JsonWriter& raw(std::string_view json);

private:
    void before_value();

    std::string& m_out;
    // One entry per open container: whether it still has no element.
    std::vector<bool> m_empty;
    bool m_after_key = false;
};

}  // namespace lumacrest
