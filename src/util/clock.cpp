/*
 * Converts system clock times to whole Unix seconds, dropping the fraction (1.9 s gives 1) and
 * raising negatives to 0.
 */
#include "util/clock.h"

namespace lumacrest {

std::int64_t epoch_seconds(std::chrono::system_clock::time_point t) {
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
    return secs < 0 ? 0 : static_cast<std::int64_t>(secs);
}

std::int64_t now_epoch_sec() { return epoch_seconds(std::chrono::system_clock::now()); }

}  // namespace lumacrest
