#pragma once

// Stored images decoded into plain pixels for the window: the clipboard takes them, a drag shows
// them under the pointer. Unlike the gate's decoders these keep every pixel, so the decoding limit
// counts the RGBA buffer they fill.

#include "util/files.h"

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace lumacrest {

// 8 bits a channel in R, G, B, A order, 4 bytes a pixel, rows from top to bottom with no gaps.
struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Bytes pixels;
    bool operator==(const RgbaImage&) const = default;
};

// The image, or the decoder's own description of the failure.
using PixelsResult = std::expected<RgbaImage, std::string>;

PixelsResult decode_png_rgba(std::span<const std::uint8_t> bytes);
PixelsResult decode_jpeg_rgba(std::span<const std::uint8_t> bytes);
// Reduced while decoding, by the smallest of libjpeg's scales (1/8 to 8/8) that keeps the long side
// at or above `min_long_side`; a JPEG decoded this way costs a fraction of a full decode.
PixelsResult decode_jpeg_rgba_reduced(std::span<const std::uint8_t> bytes, std::uint32_t min_long_side);
// An animation gives its first frame as a viewer shows it.
PixelsResult decode_webp_rgba(std::span<const std::uint8_t> bytes);

// By the decoder the file name's extension names ("png"; "jpg" or "jpeg"; "webp"; ASCII case
// ignored), never a second guess from the content: stored files carry the extension the image
// gate gave them.
PixelsResult decode_rgba_by_extension(std::span<const std::uint8_t> bytes, std::string_view extension);

// The description of the overrun when a width x height RGBA buffer would pass the decoding limit.
std::optional<std::string> rgba_limit_overrun(std::uint32_t width, std::uint32_t height);

}  // namespace lumacrest
