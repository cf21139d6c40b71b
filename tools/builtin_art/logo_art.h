#pragma once

// Placeholder marks for the built-in product logos: a coloured badge with the product's
// initials or short name, or a wide word mark. Not the brands' own artwork.

#include "art_canvas.h"

#include <optional>
#include <string>

namespace lumacrest::art {

enum class MarkShape { RoundedSquare, Square, Circle, Ring, Hexagon, WordMark };

struct LogoStyle {
    const char* id;
    // The large text of the badge.
    const char* mark;
    MarkShape shape;
    // Side of a square mark; word marks are 200 high and as wide as their name.
    int size;
    std::uint32_t top;
    std::uint32_t bottom;
    std::uint32_t ink;
};

// The style of a catalog id, or none when the table lacks it.
std::optional<LogoStyle> logo_style(std::string_view id);

// The picture's size for `name` (the catalog's display name); `probe` measures text.
int logo_width(Canvas& probe, const LogoStyle& style, const std::string& name);
int logo_height(const LogoStyle& style);
// Draws the logo on a transparent canvas of that size.
void draw_logo(Canvas& canvas, const LogoStyle& style, const std::string& name);

// The studio's own icon, 256 x 256.
void draw_app_icon(Canvas& canvas);

}  // namespace lumacrest::art
