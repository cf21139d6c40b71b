#pragma once

#include "support/assertions.h"

#include <png.h>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace lumacrest::test {

using Bytes = std::vector<std::uint8_t>;

// Pixel content of a generated image: a smooth gradient compresses well, noise hardly at all.
enum class Pattern { Gradient, Noise };

// Encoded with the real codecs, in memory.
Bytes make_png(std::uint32_t width, std::uint32_t height, Pattern pattern = Pattern::Gradient, bool alpha = true);
Bytes make_jpeg(std::uint32_t width, std::uint32_t height, Pattern pattern = Pattern::Gradient, int quality = 90);
Bytes make_webp(std::uint32_t width, std::uint32_t height, Pattern pattern = Pattern::Gradient, bool lossless = false);

// The PNG writer behind the fixtures: `prepare` may add chunks before the header is written,
// `fill_row` writes row y of each interlace pass (row holds the encoded bytes of one row).
struct PngEncoding {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int color_type = 6;  // RGBA
    int bit_depth = 8;
    int channels = 4;
    bool interlaced = false;
    int compression_level = 6;
};
Bytes encode_png(const PngEncoding& encoding, const std::function<void(png_structp, png_infop)>& prepare,
                 const std::function<void(std::uint32_t y, std::span<std::uint8_t> row)>& fill_row);

// The JPEG writer behind the fixtures: `fill_row` writes scanline y (components bytes a pixel).
enum class JpegColor { Rgb, Grey, Cmyk };
struct JpegEncoding {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    JpegColor color = JpegColor::Rgb;
    int quality = -1;  // the library's default
    bool progressive = false;
};
int jpeg_components(JpegColor color);
Bytes encode_jpeg(const JpegEncoding& encoding,
                  const std::function<void(std::uint32_t y, std::span<std::uint8_t> row)>& fill_row);

// RGBA pixels of the pattern, row by row.
Bytes make_rgba_pixels(std::uint32_t width, std::uint32_t height, Pattern pattern);

}  // namespace lumacrest::test
