/*
 * Works out card sizes and free canvas positions from plain numbers, with no state kept between
 * calls. The height functions turn a workflow, a ratio or an image's natural size into a height
 * for a box. place_new_card then either hands the wanted spot to nudge_y_until_free or goes below
 * the lowest card. The nudge and boxes_collide share the same two axis tests, so they agree on
 * what counts as touching.
 */
#include "workspace/placement.h"

#include "workspace/vocabulary.h"

#include <algorithm>

namespace lumacrest {

namespace {

constexpr double kImageCardChrome = 148;
constexpr double kImagePreviewWidth = 260;
constexpr double kImagePreviewMin = 150;
constexpr double kImagePreviewMax = 420;
constexpr double kDefaultPlacementGap = 64;
constexpr double kDefaultPlacementFloor = 16;

// The comparisons are strict, so a gap of exactly kCardGap is free: beside a card at x 80 and 280
// wide, x 384 is clear and x 383 is not.
bool reaches_horizontally(const BBox& existing, const BBox& candidate) {
    return existing.x < candidate.x + candidate.width + kCardGap &&
           candidate.x < existing.x + existing.width + kCardGap;
}

bool reaches_vertically(const BBox& existing, const BBox& candidate) {
    return existing.y < candidate.y + candidate.height + kCardGap &&
           candidate.y < existing.y + existing.height + kCardGap;
}

}  // namespace

double generator_card_height(std::string_view workflow_id) { return workflow_id == kRecreateWorkflowId ? 710 : 590; }

double card_height_for_ratio(std::string_view aspect_ratio) {
    if (aspect_ratio == "9:16") return 636;
    if (aspect_ratio == "16:9") return 348;
    if (aspect_ratio == "4:3") return 400;
    return 516;
}

double estimate_image_card_height(std::uint32_t natural_width, std::uint32_t natural_height,
                                  std::string_view aspect_ratio) {
    // A zero side means there is no usable size, and a zero width would also divide by zero below.
    if (natural_width == 0 || natural_height == 0) return card_height_for_ratio(aspect_ratio);
    // 1000 by 1500 gives a preview of 390 and a card of 538; 1000 by 2000 gives 520, clamped to
    // 420, and a card of 568.
    const double preview = static_cast<double>(natural_height) * kImagePreviewWidth / natural_width;
    return std::clamp(preview, kImagePreviewMin, kImagePreviewMax) + kImageCardChrome;
}

bool boxes_collide(const BBox& existing, const BBox& candidate) {
    return reaches_horizontally(existing, candidate) && reaches_vertically(existing, candidate);
}

double nudge_y_until_free(std::span<const BBox> existing, std::vector<BBox> candidates) {
    if (candidates.empty()) return 0;
    if (existing.empty()) return candidates.front().y;
    // The group only moves down, so a pair that is apart horizontally never collides: test only
    // the pairs in horizontal reach, in the same order as a full scan.
    struct Pair {
        std::size_t candidate;
        const BBox* existing;
    };
    // The pointers and indexes stay valid because neither list changes size while the group moves;
    // only y changes.
    std::vector<Pair> pairs;
    for (std::size_t c = 0; c < candidates.size(); ++c)
        for (const auto& box : existing)
            if (reaches_horizontally(box, candidates[c])) pairs.push_back({c, &box});

    const auto any_collision = [&] {
        return std::any_of(pairs.begin(), pairs.end(),
                           [&](const Pair& p) { return reaches_vertically(*p.existing, candidates[p.candidate]); });
    };
    // The loop ends after 200 steps of 48, 9600 units down, whether or not the group is free by
    // then.
    for (int moves = 0; moves < kMaxNudgeMoves && any_collision(); ++moves)
        for (auto& c : candidates) c.y += kNudgeStep;
    return candidates.front().y;
}

BBox place_new_card(std::span<const BBox> existing, std::optional<double> x, std::optional<double> y, double width,
                    double height) {
    // One coordinate without the other is ignored, and the card goes to the default place.
    if (x && y) return {*x, nudge_y_until_free(existing, {BBox{*x, *y, width, height}}), width, height};
    double lowest = kDefaultPlacementFloor;
    for (const auto& box : existing) {
        const double bottom = box.y + box.height;
        if (bottom > lowest) lowest = bottom;  // a bottom that is not a number never wins
    }
    // On an empty canvas y is 16 + 64 = 80; below a card that ends at 596 it is 660.
    return {kCanvasLeft, kDefaultPlacementGap + lowest, width, height};
}

}  // namespace lumacrest
