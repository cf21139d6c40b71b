#pragma once

#include <cstdint>
#include <string_view>

namespace lumacrest {

// The version this build writes to `PRAGMA user_version`.
inline constexpr std::int64_t kSchemaVersion = 9;

// Creates every missing table and the one settings row; existing tables stay as they are.
extern const std::string_view kSchemaBatch;

// Lets the check for result cards without a job, run at every open, read this narrow index
// instead of every card row. The migration creates it once `result_cards.job_id` exists, which
// an older file gains only through the migration's own column step.
extern const std::string_view kResultCardJobIndex;

// The other indexes on the child columns that lookups and cascades search by. Run at every open after the
// migration (older files may lack the columns before it); they change no stored meaning, so a
// file without them opens and reads the same.
extern const std::string_view kIndexBatch;

}  // namespace lumacrest
