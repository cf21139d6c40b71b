#include "delivery/png_reader.h"

#include <cstdio>
#include <cstring>

namespace lumacrest {

namespace {

// The format's own bound; libpng's default of 1,000,000 would be a second, smaller limit.
constexpr png_uint_32 kPngDimensionMax = PNG_UINT_31_MAX;

[[noreturn]] void on_png_error(png_structp png, png_const_charp text) {
    PngReader& r = png_reader_of(png_get_error_ptr(png));
    std::snprintf(r.message.data(), r.message.size(), "%s", text);
    png_longjmp(png, 1);
}

// Warnings (a questionable colour profile, a damaged ancillary chunk) leave the image intact.
void on_png_warning(png_structp, png_const_charp) {}

}  // namespace

bool create_png_reader(PngReader& r) {
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, on_png_error, on_png_warning);
    if (r.png) r.info = png_create_info_struct(r.png);
    return r.png && r.info;
}

void prepare_png_input(PngReader& r, png_rw_ptr read) {
    png_set_user_limits(r.png, kPngDimensionMax, kPngDimensionMax);
    png_set_read_fn(r.png, &r, read);
}

void check_png_input_left(png_structp png, const PngReader& r, std::size_t length) {
    if (length > r.bytes.size() - r.offset) png_error(png, "PNG file is truncated");
}

void copy_png_input(PngReader& r, png_bytep out, std::size_t length) {
    std::memcpy(out, r.bytes.data() + r.offset, length);
    r.offset += length;
}

void read_png_memory(png_structp png, png_bytep out, std::size_t length) {
    PngReader& r = png_reader_of(png_get_io_ptr(png));
    check_png_input_left(png, r, length);
    copy_png_input(r, out, length);
}

}  // namespace lumacrest
