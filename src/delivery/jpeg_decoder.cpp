#include "delivery/image_decoders.h"

#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>

#include <array>
#include <csetjmp>
#include <memory>

namespace lumacrest {

namespace {

// libjpeg reports through these callbacks and unwinds with longjmp; `base` must come first so the
// library's pointer to it is a pointer to the whole.
struct JpegErrors {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    std::array<char, JMSG_LENGTH_MAX> message;
};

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

struct JpegReader {
    jpeg_decompress_struct cinfo{};
    JpegErrors errors{};

    JpegReader() {
        cinfo.err = jpeg_std_error(&errors.base);
        errors.base.error_exit = on_jpeg_error;
        errors.base.emit_message = on_jpeg_message;
        errors.base.output_message = on_jpeg_output;
    }
    JpegReader(const JpegReader&) = delete;
    JpegReader& operator=(const JpegReader&) = delete;
    // Safe on a partly created object: the library checks what it allocated.
    ~JpegReader() { jpeg_destroy_decompress(&cinfo); }
};

// Stops after the first scan header: size, components, sample precision and the output layout
// (the library's default: RGB for colour) are known, no pixel memory yet.
bool read_header(JpegReader& r, std::span<const std::uint8_t> bytes) {
    if (setjmp(r.errors.jump)) return false;
    jpeg_create_decompress(&r.cinfo);
    jpeg_mem_src(&r.cinfo, bytes.data(), bytes.size());
    jpeg_read_header(&r.cinfo, TRUE);
    jpeg_calc_output_dimensions(&r.cinfo);
    return true;
}

void read_every_scanline(j_decompress_ptr cinfo, JSAMPROW row) {
    while (cinfo->output_scanline < cinfo->output_height) jpeg_read_scanlines(cinfo, &row, 1);
}

// One reused scanline buffer; finishing reads through to the end-of-image marker.
bool read_scanlines_to_end(JpegReader& r, JSAMPROW row) {
    if (setjmp(r.errors.jump)) return false;
    jpeg_start_decompress(&r.cinfo);
    read_every_scanline(&r.cinfo, row);
    jpeg_finish_decompress(&r.cinfo);
    return true;
}

}  // namespace

DecodeResult decode_jpeg_fully(std::span<const std::uint8_t> bytes) {
    JpegReader r;
    if (!read_header(r, bytes)) return std::unexpected(r.errors.message.data());
    // The file's own components (grey 1, YCbCr or RGB 3, CMYK or YCCK 4) at one byte a sample.
    // This libjpeg-turbo decodes 8-bit samples only: a 12-bit file fails in the header ("Unsupported
    // JPEG data precision 12"), so the factor of two for wider samples is never reached.
    const std::uint32_t width = r.cinfo.image_width;
    const std::uint32_t height = r.cinfo.image_height;
    const auto components = static_cast<std::uint64_t>(r.cinfo.num_components);
    const std::uint64_t sample_bytes = r.cinfo.data_precision > 8 ? 2 : 1;
    if (auto overrun = decode_limit_overrun(width, height, std::uint64_t{width} * components * sample_bytes))
        return std::unexpected(*overrun);

    // Colour conversion and upsampling run in SIMD and cost little beside the entropy decoding;
    // skipping them (the file's own colour space, replicated chroma) measured no faster here.
    const auto row_samples = std::size_t{r.cinfo.output_width} * static_cast<std::size_t>(r.cinfo.output_components);
    const auto row = std::make_unique_for_overwrite<JSAMPLE[]>(row_samples);
    if (!read_scanlines_to_end(r, row.get())) return std::unexpected(r.errors.message.data());
    return DecodedSize{width, height};
}

}  // namespace lumacrest
