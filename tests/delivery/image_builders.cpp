/*
 * Builds PNG, JPEG and WebP byte strings for tests, from complete images to bare headers that
 * claim a size without holding pixels, and offers tools to take such files apart and alter them.
 * The complete images come from real encoders; the headers are put together byte by byte with the
 * small append helpers. The chunk listings return offsets into the given bytes, so they hold until
 * an edit moves what follows, after which the file has to be listed again.
 */
#include "delivery/image_builders.h"

#include <png.h>
#include <webp/encode.h>
#include <webp/mux.h>
#include <zlib.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace lumacrest::test {

namespace {

void append(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }
void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// PNG stores its numbers with the highest byte first: 0x01020304 is appended as 01 02 03 04.
void append_be32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}
void append_be16(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}
// Appends the low count bytes, lowest first, as RIFF wants them. With a count of 3 the value 258
// becomes 02 01 00, and higher bits are dropped.
void append_le(Bytes& out, std::uint32_t v, int count) {
    for (int i = 0; i < count; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// All four bytes from at onwards must exist. Each is widened to 32 unsigned bits before the shift,
// so a top byte of 0x80 or more does not run into a sign bit.
std::uint32_t read_le32(const Bytes& bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
           std::uint32_t{bytes[at + 3]} << 24;
}
void write_le(Bytes& bytes, std::size_t at, std::uint32_t v, int count) {
    for (int i = 0; i < count; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The chunks from `begin` to `end`, each a type, a size and a payload padded to an even length.
std::vector<RiffChunk> chunks_between(const Bytes& webp, std::size_t begin, std::size_t end) {
    std::vector<RiffChunk> chunks;
    while (begin + 8 <= end) {
        const std::size_t size = read_le32(webp, begin + 4);
        // The offset is that of the chunk's header, counted from the start of the whole file and
        // not from begin; the payload starts 8 bytes later.
        chunks.push_back({std::string(webp.begin() + static_cast<std::ptrdiff_t>(begin),
                                      webp.begin() + static_cast<std::ptrdiff_t>(begin + 4)),
                          begin, size});
        // The stored size leaves out the padding byte, so it is added here: a payload of 5 moves
        // on by 8 + 5 + 1 = 14. Without it, every chunk after an odd one would be misread.
        begin += 8 + size + (size % 2);
    }
    return chunks;
}

Bytes riff_chunk(std::string_view type, const Bytes& data) {
    Bytes out;
    append(out, type);
    append_le(out, static_cast<std::uint32_t>(data.size()), 4);
    append(out, data);
    if (data.size() % 2) out.push_back(0);
    return out;
}

Bytes riff_webp(const Bytes& chunks) {
    Bytes out;
    append(out, "RIFF");
    // The RIFF size counts the "WEBP" tag and the chunks but not the 8 bytes before them. A lone
    // VP8X chunk of 18 bytes gives 22 in a file of 30.
    append_le(out, static_cast<std::uint32_t>(4 + chunks.size()), 4);
    append(out, "WEBP");
    append(out, chunks);
    return out;
}

Bytes vp8x_chunk(std::uint8_t flags, std::uint32_t width, std::uint32_t height) {
    Bytes data{flags, 0, 0, 0};
    // The canvas is stored as size minus one in 24 bits, so 1920 is written as 1919. Width and
    // height must lie between 1 and 16777216; zero would wrap to the largest size.
    append_le(data, width - 1, 3);
    append_le(data, height - 1, 3);
    return riff_chunk("VP8X", data);
}

int png_channels(int color_type) {
    switch (color_type) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    default: return 4;
    }
}

void set_png_extras(png_structp png, png_infop info, PngLayout layout) {
    if (layout.color_type == PNG_COLOR_TYPE_PALETTE) {
        // One entry for each index the bit depth can express, 16 for depth 4 and 256 for depth 8.
        // The odd factors below keep the entries distinct even where the products wrap past 255.
        std::vector<png_color> palette(std::size_t{1} << layout.bit_depth);
        for (std::size_t i = 0; i < palette.size(); ++i)
            palette[i] = {static_cast<png_byte>(i * 37), static_cast<png_byte>(i * 91), static_cast<png_byte>(i * 13)};
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
        if (layout.transparency) {
            std::vector<png_byte> alpha(palette.size());
            for (std::size_t i = 0; i < alpha.size(); ++i) alpha[i] = static_cast<png_byte>(i * 61);
            png_set_tRNS(png, info, alpha.data(), static_cast<int>(alpha.size()), nullptr);
        }
    } else if (layout.transparency) {
        // Without a palette, transparency is one colour key: pixels whose samples are all 1 count
        // as transparent. Both the grey and the RGB fields are filled, as the colour type decides
        // which of them is used.
        png_color_16 key{};
        key.gray = 1;
        key.red = key.green = key.blue = 1;
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
}

}  // namespace

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes make_png_with(std::uint32_t width, std::uint32_t height, PngLayout layout) {
    const PngEncoding encoding{
        width, height, layout.color_type, layout.bit_depth, png_channels(layout.color_type), layout.interlaced};
    return encode_png(
        encoding, [&](png_structp png, png_infop info) { set_png_extras(png, info, layout); },
        [](std::uint32_t y, std::span<std::uint8_t> row) {
            // Fills raw row bytes without regard to channels or depth, so one formula serves every
            // layout. Byte 10 of row 2 is 70 + 6 = 76.
            for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<png_byte>(i * 7 + y * 3);
        });
}

Bytes make_jpeg_with(std::uint32_t width, std::uint32_t height, JpegKind kind) {
    // Progressive is not a colour, so it falls through to RGB and is passed on as a separate flag
    // below.
    const JpegColor color = kind == JpegKind::Grey   ? JpegColor::Grey
                            : kind == JpegKind::Cmyk ? JpegColor::Cmyk
                                                     : JpegColor::Rgb;
    return encode_jpeg({width, height, color, -1, kind == JpegKind::Progressive},
                       [](std::uint32_t y, std::span<std::uint8_t> row) {
                           for (std::size_t i = 0; i < row.size(); ++i)
                               row[i] = static_cast<std::uint8_t>(i * 5 + y * 2);
                       });
}

Bytes make_translucent_webp(std::uint32_t width, std::uint32_t height) {
    Bytes rgba = make_rgba_pixels(width, height, Pattern::Gradient);
    // Starts at the first alpha byte and steps by pixel, so alpha equals the pixel's index modulo
    // 256: pixel 0 is fully transparent, pixel 255 opaque, and pixel 300 gets 44.
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = static_cast<std::uint8_t>(i / 4);
    std::uint8_t* encoded = nullptr;
    const std::size_t size = WebPEncodeRGBA(rgba.data(), static_cast<int>(width), static_cast<int>(height),
                                            static_cast<int>(width) * 4, 80.0f, &encoded);
    if (size == 0) throw std::runtime_error("webp encode failed");
    // The buffer belongs to libwebp, so it is copied before WebPFree releases it.
    Bytes out(encoded, encoded + size);
    WebPFree(encoded);
    return out;
}

Bytes make_flat_png(std::uint32_t width, std::uint32_t height, PngLayout layout) {
    PngEncoding encoding{
        width, height, layout.color_type, layout.bit_depth, png_channels(layout.color_type), layout.interlaced};
    encoding.compression_level = 1;
    return encode_png(
        encoding,
        [&](png_structp png, png_infop info) {
            set_png_extras(png, info, layout);
            // Unfiltered rows keep their one repeated byte, which deflate shrinks well even at its
            // fastest level. The filter has to be chosen before the first row is written.
            png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        },
        [](std::uint32_t, std::span<std::uint8_t> row) { std::fill(row.begin(), row.end(), std::uint8_t{0x41}); });
}

Bytes make_animated_webp(std::uint32_t width, std::uint32_t height, AnimationLayout layout) {
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    WebPAnimEncoderOptions options;
    if (!WebPAnimEncoderOptionsInit(&options)) throw std::runtime_error("webp animation encoder version mismatch");
    WebPConfig config;
    WebPPicture picture;
    if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) throw std::runtime_error("webp version mismatch");
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(w, h, &options);
    if (!encoder) throw std::runtime_error("webp animation encoder could not be created");
    config.lossless = layout.lossless ? 1 : 0;
    // Has to be set before the import, which then fills the ARGB buffer instead of the YUV planes.
    picture.use_argb = 1;
    picture.width = w;
    picture.height = h;
    Bytes rgba = make_rgba_pixels(width, height, Pattern::Gradient);
    bool added = true;
    // The pixels carry over from frame to frame. Frame 1 changes just the middle block, columns
    // and rows 4 to 11 of a 16 by 16 image, so the encoder can store it as a smaller rectangle;
    // the other frames change every pixel. The first failure ends the loop, but the clean-up below
    // still runs before the throw.
    for (int frame = 0; frame < layout.frames && added; ++frame) {
        for (std::uint32_t y = 0; y < height; ++y) {
            for (std::uint32_t x = 0; x < width; ++x) {
                const bool in_block = x >= width / 4 && x < width * 3 / 4 && y >= height / 4 && y < height * 3 / 4;
                if (frame == 0 || frame > 1 || in_block) {
                    std::uint8_t* p = &rgba[(std::size_t{y} * width + x) * 4];
                    p[0] = static_cast<std::uint8_t>(p[0] + 97);
                    p[2] = static_cast<std::uint8_t>(p[2] + 31 * frame);
                }
            }
        }
        added = WebPPictureImportRGBA(&picture, rgba.data(), w * 4) &&
                WebPAnimEncoderAdd(encoder, &picture, frame * 100, &config);
    }
    // The call without a picture marks the end and so gives the last frame its duration: three
    // frames start at 0, 100 and 200 ms, and the end is at 300.
    added = added && WebPAnimEncoderAdd(encoder, nullptr, layout.frames * 100, nullptr);
    WebPData data;
    WebPDataInit(&data);
    added = added && WebPAnimEncoderAssemble(encoder, &data);
    WebPPictureFree(&picture);
    WebPAnimEncoderDelete(encoder);
    if (!added) throw std::runtime_error("webp animation encode failed");
    Bytes out(data.bytes, data.bytes + data.size);
    WebPDataClear(&data);
    return out;
}

std::vector<RiffChunk> webp_chunks(const Bytes& webp) { return chunks_between(webp, 12, webp.size()); }

// A frame's chunks begin after the 8-byte chunk header and the 16 bytes of position, size,
// duration and flags that open an ANMF payload.
std::vector<RiffChunk> frame_chunks(const Bytes& webp, const RiffChunk& anmf) {
    return chunks_between(webp, anmf.at + 8 + 16, anmf.at + 8 + anmf.size);
}

// Returns a copy in which the chunk keeps the first size bytes of its payload, with all enclosing
// sizes corrected. The new size must not exceed the old one. Cutting 10 bytes to 5 keeps 5 plus a
// zero pad, so 4 bytes disappear from the file. For a chunk inside an animation frame, pass the
// frame as enclosing, or its stored size would reach past its end.
Bytes shorten_chunk(const Bytes& webp, const RiffChunk& chunk, std::size_t size, const RiffChunk* enclosing) {
    const std::size_t old_padded = chunk.size + chunk.size % 2;
    const std::size_t new_padded = size + size % 2;
    const std::size_t removed = old_padded - new_padded;
    Bytes out(webp.begin(), webp.begin() + static_cast<std::ptrdiff_t>(chunk.at + 8 + size));
    out.resize(chunk.at + 8 + new_padded, 0);
    out.insert(out.end(), webp.begin() + static_cast<std::ptrdiff_t>(chunk.at + 8 + old_padded), webp.end());
    write_le(out, chunk.at + 4, static_cast<std::uint32_t>(size), 4);
    // The enclosing header lies before the cut, so its offset in the original still fits the
    // shortened copy.
    if (enclosing) write_le(out, enclosing->at + 4, static_cast<std::uint32_t>(enclosing->size - removed), 4);
    write_le(out, 4, read_le32(webp, 4) - static_cast<std::uint32_t>(removed), 4);
    return out;
}

Bytes png_chunk(std::string_view type, const Bytes& data) {
    Bytes out;
    append_be32(out, static_cast<std::uint32_t>(data.size()));
    Bytes body = bytes_of(type);
    append(body, data);
    append(out, body);
    // The checksum covers the type and the data but not the length in front of them.
    append_be32(out, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
    return out;
}

std::vector<PngChunk> png_chunks(const Bytes& png) {
    std::vector<PngChunk> chunks;
    // Skips the 8-byte signature. Each chunk then takes 12 bytes besides its data: length, type
    // and checksum.
    std::size_t at = 8;
    while (at + 12 <= png.size()) {
        const std::size_t size = std::size_t{png[at]} << 24 | std::size_t{png[at + 1]} << 16 |
                                 std::size_t{png[at + 2]} << 8 | std::size_t{png[at + 3]};
        chunks.push_back({std::string(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                      png.begin() + static_cast<std::ptrdiff_t>(at + 8)),
                          at, size});
        at += 12 + size;
    }
    return chunks;
}

// Needed after a chunk's type or data has been edited in place, since decoders check the sum. It
// starts 4 bytes in, past the length, and so covers size + 4 bytes.
void refresh_png_crc(Bytes& png, const PngChunk& chunk) {
    const auto crc = static_cast<std::uint32_t>(crc32(0, png.data() + chunk.at + 4, static_cast<uInt>(chunk.size + 4)));
    for (int i = 0; i < 4; ++i) png[chunk.crc_at() + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
}

Bytes png_header_claiming(std::uint32_t width, std::uint32_t height, int color_type, int bit_depth) {
    Bytes ihdr;
    append_be32(ihdr, width);
    append_be32(ihdr, height);
    ihdr.insert(ihdr.end(), {static_cast<std::uint8_t>(bit_depth), static_cast<std::uint8_t>(color_type), 0, 0, 0});
    Bytes out = bytes_of("\x89PNG\r\n\x1A\n");
    append(out, png_chunk("IHDR", ihdr));
    // An indexed image is invalid without a palette. Three bytes for each of the 2^depth entries
    // makes 768 at depth 8.
    if (color_type == PNG_COLOR_TYPE_PALETTE) append(out, png_chunk("PLTE", Bytes(3 << bit_depth, 0x80)));
    // The empty IDAT keeps the chunk order valid but holds no pixels, so a huge claimed size costs
    // no memory here.
    append(out, png_chunk("IDAT", {}));
    append(out, png_chunk("IEND", {}));
    return out;
}

Bytes jpeg_header_claiming(std::uint32_t width, std::uint32_t height, int components, int precision) {
    Bytes out{0xFF, 0xD8, 0xFF, 0xC0};
    // The segment length includes its own two bytes: 8 + 3 * 3 = 17 for three components. The
    // height comes before the width in this header, unlike in PNG.
    append_be16(out, static_cast<std::uint32_t>(8 + 3 * components));
    out.push_back(static_cast<std::uint8_t>(precision));
    append_be16(out, height);
    append_be16(out, width);
    out.push_back(static_cast<std::uint8_t>(components));
    for (int c = 1; c <= components; ++c) out.insert(out.end(), {static_cast<std::uint8_t>(c), 0x11, 0});
    out.insert(out.end(), {0xFF, 0xDA});
    append_be16(out, static_cast<std::uint32_t>(6 + 2 * components));
    out.push_back(static_cast<std::uint8_t>(components));
    for (int c = 1; c <= components; ++c) out.insert(out.end(), {static_cast<std::uint8_t>(c), 0});
    out.insert(out.end(), {0, 63, 0});
    // Filler where the coded pixels would be. No quantisation or Huffman tables were written, so
    // the header can be read but no image can be decoded.
    out.insert(out.end(), 16, 0);
    return out;
}

Bytes webp_header_claiming(std::uint32_t width, std::uint32_t height, bool alpha) {
    return riff_webp(vp8x_chunk(alpha ? 0x10 : 0x00, width, height));
}

Bytes animated_webp_header_claiming(std::uint32_t width, std::uint32_t height) {
    Bytes chunks = vp8x_chunk(0x02, width, height);
    // The payload is four bytes of background colour and two of loop count. No frame follows,
    // although the flag in VP8X announces an animation.
    append(chunks, riff_chunk("ANIM", Bytes{0, 0, 0, 0, 0, 0}));
    return riff_webp(chunks);
}

Bytes with_webp_canvas(Bytes webp, std::uint32_t width, std::uint32_t height) {
    for (const RiffChunk& chunk : webp_chunks(webp)) {
        if (chunk.type != "VP8X") continue;
        // Past the 8-byte chunk header and 4 bytes of flags, the width takes 3 bytes and the
        // height the next 3. The overwrite keeps all offsets intact; a file without a VP8X chunk
        // has no such field and ends in the throw below.
        write_le(webp, chunk.at + 12, width - 1, 3);
        write_le(webp, chunk.at + 15, height - 1, 3);
        return webp;
    }
    throw std::runtime_error("no VP8X chunk");
}

Bytes pad_png_to(Bytes png, std::size_t total) {
    // IEND has no data and is the last chunk, so it is exactly the final 12 bytes, and the padding
    // has to go in front of it.
    const std::size_t iend_at = png.size() - 12;
    // The padding chunk costs 12 bytes itself: a file of 100 bytes padded to 1000 gets 888 bytes
    // of data. The total must be at least 12 more than the current size, or the subtraction wraps.
    // The lower-case first letter marks the chunk as ancillary, so decoders may skip it.
    const Bytes padding = png_chunk("paDd", Bytes(total - png.size() - 12, 0x5A));
    png.insert(png.begin() + static_cast<std::ptrdiff_t>(iend_at), padding.begin(), padding.end());
    return png;
}

}  // namespace lumacrest::test
