#pragma once

// A stored image made smaller for showing: its long side brought down to a given number of
// pixels, the aspect kept, as a lossy WebP (alpha kept). The window shows covers a few hundred
// pixels wide; a copy of that size decodes in a fraction of the memory and time of the file.

#include "util/files.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lumacrest {

inline constexpr std::string_view kScaledImageContentType = "image/webp";

struct ScaledImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Bytes webp;
};

// None when the image's long side is at most `long_side` already: the file itself is as small.
// The decoder is the one the extension names ("png", "jpg"/"jpeg", "webp", ASCII case ignored);
// a failure is the decoder's or encoder's own description.
using ScaledImageResult = std::expected<std::optional<ScaledImage>, std::string>;
ScaledImageResult scale_image_down(std::span<const std::uint8_t> bytes, std::string_view extension,
                                   std::uint32_t long_side);

}  // namespace lumacrest
