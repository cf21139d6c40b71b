#pragma once

#include <cstdint>
#include <string_view>

namespace lumacrest {

// The version this build writes to `PRAGMA user_version`.
inline constexpr std::int64_t kSchemaVersion = 9;

// Creates every missing table and the one settings row; existing tables stay as they are.
extern const std::string_view kSchemaBatch;

// Indexes on the child columns that lookups and cascades search by. Run at every open after the
// migration (older files may lack the columns before it); they change no stored meaning, so a
// file without them opens and reads the same.
extern const std::string_view kIndexBatch;

}  // namespace lumacrest
