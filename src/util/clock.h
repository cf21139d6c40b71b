#pragma once

#include <chrono>
#include <cstdint>

namespace lumacrest {

// Whole seconds since the Unix epoch; a time before the epoch gives 0.
std::int64_t epoch_seconds(std::chrono::system_clock::time_point t);
std::int64_t now_epoch_sec();

}  // namespace lumacrest
