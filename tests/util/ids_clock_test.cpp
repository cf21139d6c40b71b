/*
 * Checks the shape and uniqueness of generated ids, and the conversion of clock times to whole
 * epoch seconds.
 */
#include "util/clock.h"
#include "util/ids.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace lumacrest {
namespace {

TEST(IdsTest, PrefixAndVersionFourUuid) {
    // After the prefix come 32 hex digits without hyphens, 12+1+3+1+15. The 13th is the version,
    // 4, and the 17th the variant, one of 8, 9, a or b.
    const std::regex shape("proj_[0-9a-f]{12}4[0-9a-f]{3}[89ab][0-9a-f]{15}");
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const auto id = new_id("proj_");
        EXPECT_TRUE(std::regex_match(id, shape)) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 100u);
}

TEST(ClockTest, WholeSecondsAndZeroBeforeEpoch) {
    using namespace std::chrono;
    // The fraction is cut off, not rounded: .999 does not reach the next second.
    EXPECT_EQ(epoch_seconds(system_clock::time_point(milliseconds(1'700'000'000'999))), 1'700'000'000);
    EXPECT_EQ(epoch_seconds(system_clock::time_point(seconds(-86400))), 0);
    EXPECT_GT(now_epoch_sec(), 1'700'000'000);
}

}  // namespace
}  // namespace lumacrest
