#include "delivery/image_decoders.h"

#include <png.h>

#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

namespace lumacrest {

namespace {

// Rows are decoded as 8-bit RGBA whatever the file holds, so the limit counts four bytes a pixel.
constexpr std::uint32_t kPngBytesPerPixel = 4;
// The format's own bound; libpng's default of 1,000,000 would be a second, smaller limit.
constexpr png_uint_32 kPngDimensionMax = PNG_UINT_31_MAX;

// libpng unwinds with longjmp, so nothing with a destructor may live between a setjmp and the
// calls it guards: every stage below touches only this plain state.
struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::span<const std::uint8_t> bytes;
    std::size_t offset = 0;
    std::array<char, 256> message{};

    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;
    explicit PngReader(std::span<const std::uint8_t> input) : bytes(input) {}
    ~PngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

PngReader& reader_of(void* ptr) { return *static_cast<PngReader*>(ptr); }

[[noreturn]] void on_png_error(png_structp png, png_const_charp text) {
    PngReader& r = reader_of(png_get_error_ptr(png));
    std::snprintf(r.message.data(), r.message.size(), "%s", text);
    png_longjmp(png, 1);
}

// Warnings (a questionable colour profile, a damaged ancillary chunk) leave the image intact.
void on_png_warning(png_structp, png_const_charp) {}

void read_png_input(png_structp png, png_bytep out, std::size_t length) {
    PngReader& r = reader_of(png_get_io_ptr(png));
    if (length > r.bytes.size() - r.offset) png_error(png, "PNG file is truncated");
    std::memcpy(out, r.bytes.data() + r.offset, length);
    r.offset += length;
}

bool read_header(PngReader& r) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_set_user_limits(r.png, kPngDimensionMax, kPngDimensionMax);
    png_set_read_fn(r.png, &r, read_png_input);
    png_read_info(r.png, r.info);
    return true;
}

// Palette, low bit depths, 16-bit samples, grey and missing alpha all become 8-bit RGBA.
// Answers the number of interlace passes, 0 on failure.
int set_rgba8_layout(PngReader& r) {
    if (setjmp(png_jmpbuf(r.png))) return 0;
    png_set_expand(r.png);
    png_set_strip_16(r.png);
    png_set_gray_to_rgb(r.png);
    png_set_add_alpha(r.png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    return passes;
}

void read_every_row(png_structp png, png_bytep row, int passes, png_uint_32 height) {
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, row, nullptr);
}

// One reused row buffer: each pass of an interlaced image overwrites it, which is fine since the
// pixels are only proven decodable, never kept. Reading to the end checks the trailing chunks.
bool read_rows_to_end(PngReader& r, png_bytep row, int passes, png_uint_32 height) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    read_every_row(r.png, row, passes, height);
    png_read_end(r.png, nullptr);
    return true;
}

}  // namespace

DecodeResult decode_png_fully(std::span<const std::uint8_t> bytes) {
    PngReader r(bytes);
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, on_png_error, on_png_warning);
    if (r.png) r.info = png_create_info_struct(r.png);
    if (!r.png || !r.info) return std::unexpected("PNG decoder could not be created");

    if (!read_header(r)) return std::unexpected(r.message.data());
    const png_uint_32 width = png_get_image_width(r.png, r.info);
    const png_uint_32 height = png_get_image_height(r.png, r.info);
    if (auto overrun = decode_limit_overrun(width, height, kPngBytesPerPixel)) return std::unexpected(*overrun);

    const int passes = set_rgba8_layout(r);
    if (passes == 0) return std::unexpected(r.message.data());
    const std::size_t row_bytes = png_get_rowbytes(r.png, r.info);
    const auto row = std::make_unique_for_overwrite<png_byte[]>(row_bytes);
    if (!read_rows_to_end(r, row.get(), passes, height)) return std::unexpected(r.message.data());
    return DecodedSize{width, height};
}

}  // namespace lumacrest
