#pragma once

#include <cstdint>
#include <vector>

namespace lumacrest::testing {

using Bytes = std::vector<std::uint8_t>;

// Pixel content of a generated image: a smooth gradient compresses well, noise hardly at all.
enum class Pattern { Gradient, Noise };

// Encoded with the real codecs, in memory.
Bytes make_png(std::uint32_t width, std::uint32_t height, Pattern pattern = Pattern::Gradient, bool alpha = true);
Bytes make_jpeg(std::uint32_t width, std::uint32_t height, Pattern pattern = Pattern::Gradient, int quality = 90);
Bytes make_webp(std::uint32_t width, std::uint32_t height, Pattern pattern = Pattern::Gradient, bool lossless = false);

// RGBA pixels of the pattern, row by row.
Bytes make_rgba_pixels(std::uint32_t width, std::uint32_t height, Pattern pattern);

}  // namespace lumacrest::testing
