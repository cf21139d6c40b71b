#pragma once

// Reading the JSON texts of the test builds' environment variables: every key is required, and a
// refusal names the key that does not fit.

#include "util/json.h"

#include <expected>
#include <string>
#include <string_view>

namespace lumacrest {

template <typename T>
std::expected<T, std::string> read_required_key(const Json& object, std::string_view key,
                                                JsonResult<T> (*reader)(const Json&)) {
    const auto found = object.find(key);
    if (found == object.end()) return std::unexpected(missing_field(key));
    auto value = reader(*found);
    if (!value) return std::unexpected("`" + std::string(key) + "`: " + value.error());
    return std::move(*value);
}

}  // namespace lumacrest
