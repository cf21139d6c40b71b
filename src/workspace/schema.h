#pragma once

#include <cstdint>
#include <string_view>

namespace lumacrest {

// The version this build writes to `PRAGMA user_version`.
inline constexpr std::int64_t kSchemaVersion = 9;

// Creates every missing table and the one settings row; existing tables stay as they are.
extern const std::string_view kSchemaBatch;

}  // namespace lumacrest
