#include "delivery/image_pixels.h"

#include <png.h>

#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace lumacrest {

namespace {

// As the gate reads PNG: the format's own bound, not libpng's default of 1,000,000.
constexpr png_uint_32 kPngDimensionMax = PNG_UINT_31_MAX;

// libpng unwinds with longjmp: each stage below touches only this plain state and buffers that
// were made before it began.
struct PngPixelReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::span<const std::uint8_t> bytes;
    std::size_t offset = 0;
    std::array<char, 256> message{};

    explicit PngPixelReader(std::span<const std::uint8_t> input) : bytes(input) {}
    PngPixelReader(const PngPixelReader&) = delete;
    PngPixelReader& operator=(const PngPixelReader&) = delete;
    ~PngPixelReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

[[noreturn]] void on_error(png_structp png, png_const_charp text) {
    auto& reader = *static_cast<PngPixelReader*>(png_get_error_ptr(png));
    std::snprintf(reader.message.data(), reader.message.size(), "%s", text);
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

void read_input(png_structp png, png_bytep out, std::size_t length) {
    auto& reader = *static_cast<PngPixelReader*>(png_get_io_ptr(png));
    if (length > reader.bytes.size() - reader.offset) png_error(png, "PNG file is truncated");
    std::memcpy(out, reader.bytes.data() + reader.offset, length);
    reader.offset += length;
}

// Every layout becomes 8-bit RGBA: palettes and small grey samples expanded, transparency made
// alpha, 16-bit samples scaled down, grey made RGB, opaque pixels given alpha 255.
bool read_header_as_rgba(PngPixelReader& r) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_set_user_limits(r.png, kPngDimensionMax, kPngDimensionMax);
    png_set_read_fn(r.png, &r, read_input);
    png_read_info(r.png, r.info);
    png_set_expand(r.png);
    png_set_scale_16(r.png);
    png_set_gray_to_rgb(r.png);
    png_set_filler(r.png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    return true;
}

bool read_rows(PngPixelReader& r, png_bytepp rows) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_read_image(r.png, rows);
    png_read_end(r.png, nullptr);
    return true;
}

}  // namespace

PixelsResult decode_png_rgba(std::span<const std::uint8_t> bytes) {
    PngPixelReader r(bytes);
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, on_error, on_warning);
    if (r.png) r.info = png_create_info_struct(r.png);
    if (!r.png || !r.info) return std::unexpected("PNG decoder could not be created");
    if (!read_header_as_rgba(r)) return std::unexpected(r.message.data());

    RgbaImage image;
    image.width = png_get_image_width(r.png, r.info);
    image.height = png_get_image_height(r.png, r.info);
    if (auto overrun = rgba_limit_overrun(image.width, image.height)) return std::unexpected(*overrun);
    const std::size_t stride = std::size_t{image.width} * 4;
    if (png_get_rowbytes(r.png, r.info) != stride) return std::unexpected("PNG rows are not RGBA after conversion");
    image.pixels.resize(stride * image.height);
    std::vector<png_bytep> rows(image.height);
    for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = image.pixels.data() + y * stride;
    if (!read_rows(r, rows.data())) return std::unexpected(r.message.data());
    return image;
}

}  // namespace lumacrest
