/*
 * Generates test images in memory by painting a pattern and passing it to libpng, libjpeg or
 * libwebp. The make functions first build a full RGBA buffer and then encode it, dropping the
 * alpha channel where the format or caller has none. encode_png and encode_jpeg instead ask a
 * callback for one row at a time, so a test can choose other colour types, bit depths or extra
 * chunks without a prepared pixel buffer.
 */
#include "support/image_fixtures.h"

#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
#include <webp/encode.h>

#include <cstdio>
#include <random>
#include <stdexcept>

namespace lumacrest::test {

// Pixels are always opaque, and the fixed seed makes noise of a given size the same on each run.
Bytes make_rgba_pixels(std::uint32_t width, std::uint32_t height, Pattern pattern) {
    // Widening before the multiplication keeps the byte count from wrapping at 32 bits.
    Bytes px(static_cast<std::size_t>(width) * height * 4);
    std::mt19937 rng(42);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* p = &px[(static_cast<std::size_t>(y) * width + x) * 4];
            if (pattern == Pattern::Noise) {
                // One 32-bit draw supplies all three colour bytes.
                const auto r = rng();
                p[0] = static_cast<std::uint8_t>(r);
                p[1] = static_cast<std::uint8_t>(r >> 8);
                p[2] = static_cast<std::uint8_t>(r >> 16);
            } else {
                // The ramp divides by the width, so it stops short of 255: a width of 4 gives 0,
                // 63, 127 and 191.
                p[0] = static_cast<std::uint8_t>(x * 255 / (width ? width : 1));
                p[1] = static_cast<std::uint8_t>(y * 255 / (height ? height : 1));
                // Blue follows the diagonals and wraps to 0 when x + y reaches 256.
                p[2] = static_cast<std::uint8_t>((x + y) & 0xFF);
            }
            p[3] = 255;
        }
    }
    return px;
}

Bytes encode_png(const PngEncoding& e, const std::function<void(png_structp, png_infop)>& prepare,
                 const std::function<void(std::uint32_t y, std::span<std::uint8_t> row)>& fill_row) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Bytes out;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("png encode failed");
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t len) {
            auto* buf = static_cast<Bytes*>(png_get_io_ptr(p));
            buf->insert(buf->end(), data, data + len);
        },
        nullptr);
    png_set_IHDR(png, info, e.width, e.height, e.bit_depth, e.color_type,
                 e.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, e.compression_level);
    // prepare runs after the image header fields and compression level are set, so it can override
    // the level, and before png_write_info, which writes the chunks it has added.
    if (prepare) prepare(png, info);
    png_write_info(png, info);
    // Sub-byte pixels are packed and the row rounded up to whole bytes: 10 one-bit grey pixels
    // need (10 + 7) / 8 = 2 bytes.
    std::vector<png_byte> row((std::size_t{e.width} * e.channels * e.bit_depth + 7) / 8);
    // Adam7 gives 7 passes, a plain image 1. libpng wants the full set of rows in each pass and
    // picks the pixels itself, so fill_row must produce the same bytes for a given y every time.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass) {
        for (std::uint32_t y = 0; y < e.height; ++y) {
            fill_row(y, row);
            png_write_row(png, row.data());
        }
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes make_png(std::uint32_t width, std::uint32_t height, Pattern pattern, bool alpha) {
    const Bytes rgba = make_rgba_pixels(width, height, pattern);
    const int channels = alpha ? 4 : 3;
    // Noise hardly shrinks at any level, so it uses the fast level 1.
    const PngEncoding encoding{width,
                               height,
                               alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                               8,
                               channels,
                               false,
                               pattern == Pattern::Noise ? 1 : 6};
    return encode_png(encoding, nullptr, [&](std::uint32_t y, std::span<std::uint8_t> row) {
        for (std::uint32_t x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                row[x * channels + c] = rgba[(static_cast<std::size_t>(y) * width + x) * 4 + c];
    });
}

int jpeg_components(JpegColor color) {
    switch (color) {
    case JpegColor::Grey: return 1;
    case JpegColor::Cmyk: return 4;
    case JpegColor::Rgb: break;
    }
    return 3;
}

Bytes encode_jpeg(const JpegEncoding& e,
                  const std::function<void(std::uint32_t y, std::span<std::uint8_t> row)>& fill_row) {
    const int components = jpeg_components(e.color);
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    // Starting from null makes libjpeg allocate and grow the buffer, which then belongs to this
    // function and is released with free below.
    unsigned char* mem = nullptr;
    unsigned long mem_size = 0;
    jpeg_mem_dest(&cinfo, &mem, &mem_size);
    cinfo.image_width = e.width;
    cinfo.image_height = e.height;
    cinfo.input_components = components;
    cinfo.in_color_space = e.color == JpegColor::Grey ? JCS_GRAYSCALE : e.color == JpegColor::Cmyk ? JCS_CMYK : JCS_RGB;
    // The defaults depend on the input colour space, so that is set first; quality and progression
    // come after, or the defaults would overwrite them.
    jpeg_set_defaults(&cinfo);
    if (e.quality >= 0) jpeg_set_quality(&cinfo, e.quality, TRUE);
    if (e.progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(std::size_t{e.width} * components);
    // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
    while (cinfo.next_scanline < e.height) {
        fill_row(cinfo.next_scanline, row);
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    // Finishing flushes the last bytes and settles mem and mem_size, so the copy must come after
    // it.
    jpeg_finish_compress(&cinfo);
    Bytes out(mem, mem + mem_size);
    jpeg_destroy_compress(&cinfo);
    free(mem);
    return out;
}

Bytes make_jpeg(std::uint32_t width, std::uint32_t height, Pattern pattern, int quality) {
    const Bytes rgba = make_rgba_pixels(width, height, pattern);
    return encode_jpeg({width, height, JpegColor::Rgb, quality, false},
                       [&](std::uint32_t y, std::span<std::uint8_t> row) {
                           for (std::uint32_t x = 0; x < width; ++x)
                               for (int c = 0; c < 3; ++c) row[x * 3 + c] = rgba[(std::size_t{y} * width + x) * 4 + c];
                       });
}

Bytes make_webp(std::uint32_t width, std::uint32_t height, Pattern pattern, bool lossless) {
    const Bytes rgba = make_rgba_pixels(width, height, pattern);
    std::uint8_t* encoded = nullptr;
    // The stride is in bytes, four for each pixel.
    const int stride = static_cast<int>(width) * 4;
    const std::size_t size =
        lossless
            ? WebPEncodeLosslessRGBA(rgba.data(), static_cast<int>(width), static_cast<int>(height), stride, &encoded)
            : WebPEncodeRGBA(rgba.data(), static_cast<int>(width), static_cast<int>(height), stride, 80.0f, &encoded);
    // libwebp reports failure as size 0. On success it owns the allocation method, hence WebPFree
    // after the copy.
    if (size == 0) throw std::runtime_error("webp encode failed");
    Bytes out(encoded, encoded + size);
    WebPFree(encoded);
    return out;
}

}  // namespace lumacrest::test
