#include "delivery/jpeg_reader.h"

namespace lumacrest {

namespace {

[[noreturn]] void on_jpeg_error(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, errors->message.data());
    std::longjmp(errors->jump, 1);
}

// libjpeg only warns on a truncated or corrupt stream and fills the rest with grey, so every
// warning (level -1) is a failure; trace messages (level >= 0) are ignored.
void on_jpeg_message(j_common_ptr cinfo, int level) {
    if (level < 0) on_jpeg_error(cinfo);
}

void on_jpeg_output(j_common_ptr) {}

void read_every_scanline(j_decompress_ptr cinfo, JSAMPROW first_row, std::size_t row_stride) {
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW row = first_row + std::size_t{cinfo->output_scanline} * row_stride;
        jpeg_read_scanlines(cinfo, &row, 1);
    }
}

}  // namespace

JpegReader::JpegReader() {
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = on_jpeg_error;
    errors.base.emit_message = on_jpeg_message;
    errors.base.output_message = on_jpeg_output;
}

// Safe on a partly created object: the library checks what it allocated.
JpegReader::~JpegReader() { jpeg_destroy_decompress(&cinfo); }

bool read_jpeg_header(JpegReader& r, std::span<const std::uint8_t> bytes, JpegOutputChoice choose_output) {
    if (setjmp(r.errors.jump)) return false;
    jpeg_create_decompress(&r.cinfo);
    jpeg_mem_src(&r.cinfo, bytes.data(), bytes.size());
    jpeg_read_header(&r.cinfo, TRUE);
    if (choose_output) choose_output(r.cinfo);
    jpeg_calc_output_dimensions(&r.cinfo);
    return true;
}

bool read_jpeg_scanlines(JpegReader& r, JSAMPROW first_row, std::size_t row_stride) {
    if (setjmp(r.errors.jump)) return false;
    jpeg_start_decompress(&r.cinfo);
    read_every_scanline(&r.cinfo, first_row, row_stride);
    jpeg_finish_decompress(&r.cinfo);
    return true;
}

}  // namespace lumacrest
