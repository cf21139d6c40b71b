#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumacrest {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// Reading JSON fails with a plain detail text (the caller decides what a failure means).
template <typename T>
using JsonResult = std::expected<T, std::string>;

inline std::unexpected<std::string> json_fail(std::string detail) { return std::unexpected(std::move(detail)); }

// Compact dumps that never throw: invalid UTF-8 is replaced.
std::string json_dump(const Json& value);
std::string json_dump(const OrderedJson& value);

// Parses one JSON document; only white space may follow it. Refuses a key given twice in any
// object ("duplicate field `k`") and numbers that overflow to infinity.
JsonResult<Json> parse_strict_json(std::string_view text);

// Short description of a value as the detail texts name it: null, boolean `true`, integer `3`,
// floating point `1.5`, string "x", sequence, map.
std::string describe_json_value(const Json& value);
std::string invalid_type(const Json& value, std::string_view expected);
std::string missing_field(std::string_view key);

JsonResult<std::string> read_json_string(const Json& value);
JsonResult<std::optional<std::string>> read_json_optional_string(const Json& value);
JsonResult<bool> read_json_bool(const Json& value);
JsonResult<double> read_json_f64(const Json& value);
JsonResult<std::int64_t> read_json_i64(const Json& value);
JsonResult<std::uint32_t> read_json_u32(const Json& value);
JsonResult<std::uint64_t> read_json_u64(const Json& value);
JsonResult<std::vector<std::string>> read_json_string_list(const Json& value);

}  // namespace lumacrest
