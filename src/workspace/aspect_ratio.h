#pragma once

#include <cstdint>
#include <string_view>

namespace lumacrest {

// The canvas ratio nearest to a picture's pixel size on a logarithmic scale, among "3:4", "9:16",
// "4:3" and "16:9" in that order; a later one wins only when nearer by more than 1e-9, so a square
// picture (equally far from "3:4" and "4:3") gets "3:4". A side of 0 counts as 1.
std::string_view snap_aspect_ratio(std::uint32_t width, std::uint32_t height);

}  // namespace lumacrest
