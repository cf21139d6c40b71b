#pragma once

// Image files the shared fixtures do not make: other PNG and JPEG layouts, WebP with alpha or
// animation, and hand-made headers that claim sizes no real pixels back.

#include "support/image_fixtures.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// A PNG of constant rows, unfiltered: a large image in a small file that decodes quickly.
Bytes make_flat_png(std::uint32_t width, std::uint32_t height, PngLayout layout);

// Lossy WebP whose alpha varies, so the file keeps its alpha.
Bytes make_translucent_webp(std::uint32_t width, std::uint32_t height);

// An animation made by libwebp's own animation encoder: frame 1 fills the canvas, frame 2 changes
// only a block in the middle (so it is stored as a smaller frame at an offset), every later frame
// changes the whole canvas.
struct AnimationLayout {
    int frames = 3;
    bool lossless = false;
};
Bytes make_animated_webp(std::uint32_t width, std::uint32_t height, AnimationLayout layout = {});

// Where a RIFF chunk lies in a WebP file: the offset of its type, and its payload size.
struct RiffChunk {
    std::string type;
    std::size_t at = 0;
    std::size_t size = 0;
};
// The chunks of the WebP file, in order, and those inside each ANMF chunk after its frame header.
std::vector<RiffChunk> webp_chunks(const Bytes& webp);
std::vector<RiffChunk> frame_chunks(const Bytes& webp, const RiffChunk& anmf);
// The file with the payload of `chunk` cut to `size` bytes, every enclosing size field (ANMF,
// RIFF) following, so only the bitstream itself is short.
Bytes shorten_chunk(const Bytes& webp, const RiffChunk& chunk, std::size_t size, const RiffChunk* enclosing);

// One PNG chunk: length, type, data, CRC.
Bytes png_chunk(std::string_view type, const Bytes& data);
// Where a PNG chunk lies: the offset of its length field, and its data size.
struct PngChunk {
    std::string type;
    std::size_t at = 0;
    std::size_t size = 0;
    std::size_t data_at() const { return at + 8; }
    std::size_t crc_at() const { return at + 8 + size; }
};
std::vector<PngChunk> png_chunks(const Bytes& png);
// Recomputes the stored CRC of the chunk after its data was changed.
void refresh_png_crc(Bytes& png, const PngChunk& chunk);
// Signature, IHDR (8-bit RGBA unless told otherwise), a palette for a palette image and an empty
// IDAT: what a reader sees before any pixel data.
Bytes png_header_claiming(std::uint32_t width, std::uint32_t height, int color_type = 6, int bit_depth = 8);
// Start of image, a baseline frame header and a scan header, no tables or data.
Bytes jpeg_header_claiming(std::uint32_t width, std::uint32_t height, int components, int precision = 8);
// RIFF and one VP8X chunk (with the alpha flag unless told otherwise), no image chunk.
Bytes webp_header_claiming(std::uint32_t width, std::uint32_t height, bool alpha = true);
// RIFF, a VP8X chunk with the animation flag and an ANIM chunk, no frame.
Bytes animated_webp_header_claiming(std::uint32_t width, std::uint32_t height);
// The file with its VP8X canvas size replaced.
Bytes with_webp_canvas(Bytes webp, std::uint32_t width, std::uint32_t height);

// The PNG with a private ancillary chunk before IEND that brings the file to `total` bytes.
Bytes pad_png_to(Bytes png, std::size_t total);

Bytes bytes_of(std::string_view text);

}  // namespace lumacrest::test
