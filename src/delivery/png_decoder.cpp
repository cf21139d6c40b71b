#include "delivery/image_decoders.h"

#include "delivery/png_reader.h"

#include <libdeflate.h>

#include <csetjmp>
#include <cstdio>

namespace lumacrest {

namespace {

// Critical chunks (IHDR, PLTE, IDAT, IEND) are checked here rather than by libpng, with a CRC that
// is several times faster than zlib's; the verdict, the message and the moment stay libpng's own:
// the chunk's stored CRC is compared as libpng reads it, and a mismatch is the same error.
// Ancillary chunks keep libpng's own check, which drops a damaged one rather than failing.
void check_critical_crc(png_structp png, const PngReader& r) {
    const std::uint8_t* chunk = r.bytes.data() + r.chunk_at;
    if (chunk[4] & 0x20) return;                            // ancillary: lower-case first letter of the type
    const std::size_t covered = r.offset - r.chunk_at - 4;  // the type and the data
    const std::uint8_t* stored = r.bytes.data() + r.offset;
    const std::uint32_t expected = std::uint32_t{stored[0]} << 24 | std::uint32_t{stored[1]} << 16 |
                                   std::uint32_t{stored[2]} << 8 | std::uint32_t{stored[3]};
    if (libdeflate_crc32(0, chunk + 4, covered) == expected) return;
    char text[32];
    std::snprintf(text, sizeof text, "%c%c%c%c: CRC error", chunk[4], chunk[5], chunk[6], chunk[7]);
    png_error(png, text);
}

// libpng says what each read is for: a chunk header (length and type, in one read), chunk data,
// or the chunk's CRC (in one read of four bytes).
void read_png_input(png_structp png, png_bytep out, std::size_t length) {
    PngReader& r = png_reader_of(png_get_io_ptr(png));
    check_png_input_left(png, r, length);
    const png_uint_32 location = png_get_io_state(png) & PNG_IO_MASK_LOC;
    if (location == PNG_IO_CHUNK_HDR) r.chunk_at = r.offset;
    if (location == PNG_IO_CHUNK_CRC) check_critical_crc(png, r);
    copy_png_input(r, out, length);
}

bool read_header(PngReader& r) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_set_crc_action(r.png, PNG_CRC_QUIET_USE, PNG_CRC_DEFAULT);  // see check_critical_crc
    prepare_png_input(r, read_png_input);
    png_read_info(r.png, r.info);
    return true;
}

// Samples a pixel holds in the file: grey 1, grey and alpha 2, RGB 3, RGBA 4, a palette index 1.
// A tRNS chunk adds no channel to the file's own layout.
std::uint64_t png_channels(int color_type) {
    switch (color_type) {
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;  // grey, palette
    }
}

// The bytes of one row as the file holds it: width x channels samples of bit_depth bits (16-bit
// samples take two bytes), rounded up to a whole byte per row as the format packs rows of 1, 2 and
// 4 bits. The limit counts these rows: they are what libpng inflates and unfilters.
std::uint64_t png_row_bytes(png_uint_32 width, int color_type, int bit_depth) {
    return (std::uint64_t{width} * png_channels(color_type) * static_cast<std::uint64_t>(bit_depth) + 7) / 8;
}

// Rows stay in the file's own layout: no expansion, no 16-to-8 strip, no added alpha, and no
// deinterlacing, so each interlace pass is read as the reduced image it is.
bool start_rows(PngReader& r) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_start_read_image(r.png);
    return true;
}

// The rows libpng hands out for the whole image: every row of every pass that holds pixels
// (a pass with no columns is skipped by libpng, a pass with no rows has none to read).
std::uint64_t rows_to_read(png_uint_32 width, png_uint_32 height, bool interlaced) {
    if (!interlaced) return height;
    std::uint64_t rows = 0;
    for (int pass = 0; pass < 7; ++pass)
        if (PNG_PASS_COLS(width, pass) != 0) rows += PNG_PASS_ROWS(height, pass);
    return rows;
}

void read_every_row(png_structp png, std::uint64_t rows) {
    // Each row is inflated, checked and unfiltered into libpng's own row buffer; with no row of
    // ours to copy into, nothing of it is kept.
    for (std::uint64_t y = 0; y < rows; ++y) png_read_row(png, nullptr, nullptr);
}

// Reading to the end checks the chunks after the pixel data and their CRCs too.
bool read_rows_to_end(PngReader& r, std::uint64_t rows) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    read_every_row(r.png, rows);
    png_read_end(r.png, nullptr);
    return true;
}

}  // namespace

DecodeResult decode_png_fully(std::span<const std::uint8_t> bytes) {
    PngReader r(bytes);
    if (!create_png_reader(r)) return std::unexpected("PNG decoder could not be created");

    if (!read_header(r)) return std::unexpected(r.message.data());
    const png_uint_32 width = png_get_image_width(r.png, r.info);
    const png_uint_32 height = png_get_image_height(r.png, r.info);
    const int color_type = png_get_color_type(r.png, r.info);
    const int bit_depth = png_get_bit_depth(r.png, r.info);
    const bool interlaced = png_get_interlace_type(r.png, r.info) != PNG_INTERLACE_NONE;
    if (auto overrun = decode_limit_overrun(width, height, png_row_bytes(width, color_type, bit_depth)))
        return std::unexpected(*overrun);

    if (!start_rows(r)) return std::unexpected(r.message.data());
    if (!read_rows_to_end(r, rows_to_read(width, height, interlaced))) return std::unexpected(r.message.data());
    return DecodedSize{width, height};
}

}  // namespace lumacrest
