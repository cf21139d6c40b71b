/*
 * Checks that a width and height snap to the nearest of four named ratios, measured by logarithm,
 * so 3:4 and 4:3 lie equally far from a square.
 */
#include "workspace/aspect_ratio.h"

#include "support/assertions.h"

namespace lumacrest::test {
namespace {

TEST(SnapAspectRatio, NearestRatioOnTheLogScale) {
    struct Case {
        std::uint32_t width;
        std::uint32_t height;
        std::string_view expected;
    };
    // A zero side lands where a tiny one does. Four billion fits `std::uint32_t` but not a signed
    // 32-bit integer.
    const Case cases[] = {
        {1000, 1000, "3:4"},  // equally far from 3:4 and 4:3: the first wins
        {1080, 1920, "9:16"},
        {1920, 1080, "16:9"},
        {1600, 1200, "4:3"},
        {1500, 1000, "4:3"},  // 1.5 is nearer 4:3 than 16:9 on the log scale
        {1080, 1440, "3:4"},
        {0, 0, "3:4"},
        {0, 500, "9:16"},
        {500, 0, "16:9"},
        {1, 4'000'000'000u, "9:16"},
        {4'000'000'000u, 1, "16:9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        EXPECT_EQ(snap_aspect_ratio(c.width, c.height), c.expected);
    }
}

}  // namespace
}  // namespace lumacrest::test
