#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace lumacrest {

// One card footprint in canvas units.
struct BBox {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const BBox&) const = default;
};

inline constexpr double kCardGap = 24;
inline constexpr double kNudgeStep = 48;
inline constexpr int kMaxNudgeMoves = 200;
inline constexpr double kCanvasLeft = 80;
inline constexpr double kGeneratorCardWidth = 400;
inline constexpr double kResultCardWidth = 280;
inline constexpr double kImageCardWidth = 280;
inline constexpr double kResultPitch = 312;
inline constexpr double kResultColumnOffset = 400 + 76;
inline constexpr double kDerivedCardOffset = 280 + 84;

double generator_card_height(std::string_view workflow_id);
double card_height_for_ratio(std::string_view aspect_ratio);
double estimate_image_card_height(std::uint32_t natural_width, std::uint32_t natural_height,
                                  std::string_view aspect_ratio);

bool boxes_collide(const BBox& existing, const BBox& candidate);
// Moves the candidates down together until none collides; answers the first candidate's y.
double nudge_y_until_free(std::span<const BBox> existing, std::vector<BBox> candidates);

// Where a new card goes: with both coordinates, x stays and y is nudged free; otherwise below
// every card at the left edge.
BBox place_new_card(std::span<const BBox> existing, std::optional<double> x, std::optional<double> y, double width,
                    double height);

}  // namespace lumacrest
