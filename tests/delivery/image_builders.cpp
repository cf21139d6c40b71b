#include "delivery/image_builders.h"

#include <png.h>
#include <webp/encode.h>
#include <zlib.h>

#include <stdexcept>
#include <vector>

namespace lumacrest::test {

namespace {

void append(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }
void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

void append_be32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}
void append_be16(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}
void append_le(Bytes& out, std::uint32_t v, int count) {
    for (int i = 0; i < count; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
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
    append_le(out, static_cast<std::uint32_t>(4 + chunks.size()), 4);
    append(out, "WEBP");
    append(out, chunks);
    return out;
}

Bytes vp8x_chunk(std::uint8_t flags, std::uint32_t width, std::uint32_t height) {
    Bytes data{flags, 0, 0, 0};
    append_le(data, width - 1, 3);
    append_le(data, height - 1, 3);
    return riff_chunk("VP8X", data);
}

int png_channels(int color_type) {
    switch (color_type) {
    case PNG_COLOR_TYPE_GRAY: case PNG_COLOR_TYPE_PALETTE: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    default: return 4;
    }
}

void set_png_extras(png_structp png, png_infop info, PngLayout layout) {
    if (layout.color_type == PNG_COLOR_TYPE_PALETTE) {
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
        png_color_16 key{};
        key.gray = 1;
        key.red = key.green = key.blue = 1;
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
}

}  // namespace

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes make_png_with(std::uint32_t width, std::uint32_t height, PngLayout layout) {
    const PngEncoding encoding{width, height, layout.color_type, layout.bit_depth, png_channels(layout.color_type),
                               layout.interlaced};
    return encode_png(
        encoding, [&](png_structp png, png_infop info) { set_png_extras(png, info, layout); },
        [](std::uint32_t y, std::span<std::uint8_t> row) {
            for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<png_byte>(i * 7 + y * 3);
        });
}

Bytes make_jpeg_with(std::uint32_t width, std::uint32_t height, JpegKind kind) {
    const JpegColor color = kind == JpegKind::Grey ? JpegColor::Grey : kind == JpegKind::Cmyk ? JpegColor::Cmyk
                                                                                                : JpegColor::Rgb;
    return encode_jpeg({width, height, color, -1, kind == JpegKind::Progressive},
                       [](std::uint32_t y, std::span<std::uint8_t> row) {
                           for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<std::uint8_t>(i * 5 + y * 2);
                       });
}

Bytes make_translucent_webp(std::uint32_t width, std::uint32_t height) {
    Bytes rgba = make_rgba_pixels(width, height, Pattern::Gradient);
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = static_cast<std::uint8_t>(i / 4);
    std::uint8_t* encoded = nullptr;
    const std::size_t size = WebPEncodeRGBA(rgba.data(), static_cast<int>(width), static_cast<int>(height),
                                            static_cast<int>(width) * 4, 80.0f, &encoded);
    if (size == 0) throw std::runtime_error("webp encode failed");
    Bytes out(encoded, encoded + size);
    WebPFree(encoded);
    return out;
}

Bytes make_animated_webp(std::uint32_t width, std::uint32_t height) {
    const Bytes still = make_webp(width, height);
    const Bytes frame_chunks(still.begin() + 12, still.end());  // the VP8 chunk after the RIFF header
    Bytes anim_data{0, 0, 0, 0, 0, 0};                           // background colour, loop forever
    Bytes frame;
    append_le(frame, 0, 3);  // x / 2
    append_le(frame, 0, 3);  // y / 2
    append_le(frame, width - 1, 3);
    append_le(frame, height - 1, 3);
    append_le(frame, 100, 3);  // duration in ms
    frame.push_back(0);        // blend and dispose flags
    append(frame, frame_chunks);

    Bytes chunks = vp8x_chunk(0x02, width, height);
    append(chunks, riff_chunk("ANIM", anim_data));
    append(chunks, riff_chunk("ANMF", frame));
    append(chunks, riff_chunk("ANMF", frame));
    return riff_webp(chunks);
}

Bytes png_chunk(std::string_view type, const Bytes& data) {
    Bytes out;
    append_be32(out, static_cast<std::uint32_t>(data.size()));
    Bytes body = bytes_of(type);
    append(body, data);
    append(out, body);
    append_be32(out, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
    return out;
}

Bytes png_header_claiming(std::uint32_t width, std::uint32_t height) {
    Bytes ihdr;
    append_be32(ihdr, width);
    append_be32(ihdr, height);
    ihdr.insert(ihdr.end(), {8, PNG_COLOR_TYPE_RGBA, 0, 0, 0});
    Bytes out = bytes_of("\x89PNG\r\n\x1A\n");
    append(out, png_chunk("IHDR", ihdr));
    append(out, png_chunk("IDAT", {}));
    append(out, png_chunk("IEND", {}));
    return out;
}

Bytes jpeg_header_claiming(std::uint32_t width, std::uint32_t height, int components) {
    Bytes out{0xFF, 0xD8, 0xFF, 0xC0};
    append_be16(out, static_cast<std::uint32_t>(8 + 3 * components));
    out.push_back(8);
    append_be16(out, height);
    append_be16(out, width);
    out.push_back(static_cast<std::uint8_t>(components));
    for (int c = 1; c <= components; ++c) out.insert(out.end(), {static_cast<std::uint8_t>(c), 0x11, 0});
    out.insert(out.end(), {0xFF, 0xDA});
    append_be16(out, static_cast<std::uint32_t>(6 + 2 * components));
    out.push_back(static_cast<std::uint8_t>(components));
    for (int c = 1; c <= components; ++c) out.insert(out.end(), {static_cast<std::uint8_t>(c), 0});
    out.insert(out.end(), {0, 63, 0});
    out.insert(out.end(), 16, 0);
    return out;
}

Bytes webp_header_claiming(std::uint32_t width, std::uint32_t height) {
    return riff_webp(vp8x_chunk(0x10, width, height));
}

Bytes pad_png_to(Bytes png, std::size_t total) {
    const std::size_t iend_at = png.size() - 12;
    const Bytes padding = png_chunk("paDd", Bytes(total - png.size() - 12, 0x5A));
    png.insert(png.begin() + static_cast<std::ptrdiff_t>(iend_at), padding.begin(), padding.end());
    return png;
}

}  // namespace lumacrest::test
