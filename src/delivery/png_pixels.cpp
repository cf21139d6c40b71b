/*
 * Decodes a PNG held in memory into one contiguous 8-bit RGBA buffer. The header stage sets up the
 * conversions, the caller checks size and row layout and allocates, and only then do the pixels
 * get read. Both libpng stages return false after an error, with the text left in the reader's
 * `message`.
 */
#include "delivery/image_pixels.h"

#include "delivery/png_reader.h"

#include <csetjmp>
#include <vector>

namespace lumacrest {

namespace {

// Every layout becomes 8-bit RGBA: palettes and small grey samples expanded, transparency made
// alpha, 16-bit samples scaled down, grey made RGB, opaque pixels given alpha 255.
bool read_header_as_rgba(PngReader& r) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    prepare_png_input(r, read_png_memory);
    png_read_info(r.png, r.info);
    png_set_expand(r.png);
    png_set_scale_16(r.png);
    png_set_gray_to_rgb(r.png);
    png_set_filler(r.png, 0xFF, PNG_FILLER_AFTER);
    // Has to be requested before png_read_update_info, which settles the row layout;
    // png_read_image then merges the passes of an interlaced file into full rows.
    png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    return true;
}

bool read_rows(PngReader& r, png_bytepp rows) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_read_image(r.png, rows);
    png_read_end(r.png, nullptr);
    return true;
}

}  // namespace

PixelsResult decode_png_rgba(std::span<const std::uint8_t> bytes) {
    PngReader r(bytes);
    if (!create_png_reader(r)) return std::unexpected("PNG decoder could not be created");
    if (!read_header_as_rgba(r)) return std::unexpected(r.message.data());

    RgbaImage image;
    image.width = png_get_image_width(r.png, r.info);
    image.height = png_get_image_height(r.png, r.info);
    if (auto overrun = rgba_limit_overrun(image.width, image.height)) return std::unexpected(*overrun);
    const std::size_t stride = std::size_t{image.width} * 4;
    // The row pointers below are spaced by `stride`, so a wider row from libpng would run into its
    // neighbour.
    if (png_get_rowbytes(r.png, r.info) != stride) return std::unexpected("PNG rows are not RGBA after conversion");
    image.pixels.resize(stride * image.height);
    // Points into `image.pixels`, which must not be resized from here on. At width 100 the stride
    // is 400 and row 2 starts at byte 800.
    std::vector<png_bytep> rows(image.height);
    for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = image.pixels.data() + y * stride;
    if (!read_rows(r, rows.data())) return std::unexpected(r.message.data());
    return image;
}

}  // namespace lumacrest
