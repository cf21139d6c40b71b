/*
 * Looks arguments up by key, words the refusals and reads byte arrays. A lookup only tells present
 * from absent; the decoders in the header decide whether absence refuses the call.
 */
#include "app/command_arguments.h"

namespace lumacrest {

const Json* ArgumentSource::find(std::string_view key) const {
    if (!m_args.is_object()) return nullptr;
    const auto it = m_args.find(key);
    return it == m_args.end() ? nullptr : &*it;
}

// The key is named twice, once by the common prefix that unfitting adds and once in the detail.
Refusal ArgumentSource::missing(std::string_view key) const {
    return unfitting(key, "command " + std::string(m_command) + " missing required key " + std::string(key));
}

Refusal ArgumentSource::unfitting(std::string_view key, std::string_view detail) const {
    return {"invalid args `" + std::string(key) + "` for command `" + std::string(m_command) +
            "`: " + std::string(detail)};
}

JsonResult<Bytes> read_json_byte_array(const Json& value) {
    if (!value.is_array()) return json_fail(invalid_type(value, "a sequence"));
    Bytes bytes;
    bytes.reserve(value.size());
    for (const auto& element : value) {
        // A number written as 3.0 is a floating-point value and is refused here, before the range
        // check.
        if (!element.is_number_integer()) return json_fail(invalid_type(element, "u8"));
        // Parsed whole numbers are unsigned when they are not negative, signed when built in code.
        const bool in_range = element.is_number_unsigned()
                                  ? element.get<std::uint64_t>() <= 255
                                  : element.get<std::int64_t>() >= 0 && element.get<std::int64_t>() <= 255;
        if (!in_range) return json_fail("invalid value: integer `" + element.dump() + "`, expected u8");
        // The value is within 0 to 255 by now, so neither conversion can change it.
        bytes.push_back(static_cast<std::uint8_t>(element.get<std::uint64_t>()));
    }
    return bytes;
}

}  // namespace lumacrest
