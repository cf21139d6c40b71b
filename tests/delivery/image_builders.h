#pragma once

// Image files the shared fixtures do not make: other PNG and JPEG layouts, WebP with alpha or
// animation, and hand-made headers that claim sizes no real pixels back.

#include "support/image_fixtures.h"

#include <cstdint>
#include <string_view>

namespace lumacrest::test {

struct PngLayout {
    int color_type = 2;  // PNG_COLOR_TYPE_RGB
    int bit_depth = 8;
    bool interlaced = false;
    bool transparency = false;  // a tRNS chunk
};
Bytes make_png_with(std::uint32_t width, std::uint32_t height, PngLayout layout);

enum class JpegKind { Baseline, Grey, Cmyk, Progressive };
Bytes make_jpeg_with(std::uint32_t width, std::uint32_t height, JpegKind kind);

// Lossy WebP whose alpha varies, so the file keeps its alpha.
Bytes make_translucent_webp(std::uint32_t width, std::uint32_t height);
// An animated WebP of two frames of the given still WebP.
Bytes make_animated_webp(std::uint32_t width, std::uint32_t height);

// One PNG chunk: length, type, data, CRC.
Bytes png_chunk(std::string_view type, const Bytes& data);
// Signature, IHDR (8-bit RGBA) and an empty IDAT: what a reader sees before any pixel data.
Bytes png_header_claiming(std::uint32_t width, std::uint32_t height);
// Start of image, a baseline frame header and a scan header, no tables or data.
Bytes jpeg_header_claiming(std::uint32_t width, std::uint32_t height, int components);
// RIFF and one VP8X chunk with the alpha flag, no image chunk.
Bytes webp_header_claiming(std::uint32_t width, std::uint32_t height);

// The PNG with a private ancillary chunk before IEND that brings the file to `total` bytes.
Bytes pad_png_to(Bytes png, std::size_t total);

Bytes bytes_of(std::string_view text);

}  // namespace lumacrest::test
