/*
 * Picks the nearest entry of a small ratio table by comparing logarithms of width over height.
 */
#include "workspace/aspect_ratio.h"

#include <array>
#include <cmath>
#include <limits>

namespace lumacrest {

namespace {

struct Candidate {
    std::string_view text;
    double width;
    double height;
};

constexpr std::array<Candidate, 4> kCandidates{{{"3:4", 3, 4}, {"9:16", 9, 16}, {"4:3", 4, 3}, {"16:9", 16, 9}}};
// Absorbs rounding, so that mirrored ratios at equal distance are decided by table order.
constexpr double kTieMargin = 1e-9;

}  // namespace

std::string_view snap_aspect_ratio(std::uint32_t width, std::uint32_t height) {
    const double w = width == 0 ? 1.0 : static_cast<double>(width);
    const double h = height == 0 ? 1.0 : static_cast<double>(height);
    // Logarithms make a ratio and its inverse equally far from square. For 1000x800, x is about
    // 0.223: 0.065 from "4:3" and 0.352 from "16:9", so "4:3" wins.
    const double x = std::log(w / h);
    std::string_view best = kCandidates.front().text;
    double best_distance = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < kCandidates.size(); ++i) {
        const auto& c = kCandidates[i];
        const double distance =
            std::min(std::abs(x - std::log(c.width / c.height)), std::numeric_limits<double>::max());
        if (i == 0 || distance < best_distance - kTieMargin) {
            best = c.text;
            best_distance = distance;
        }
    }
    return best;
}

}  // namespace lumacrest
