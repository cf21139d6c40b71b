#include "delivery/image_pixels.h"

#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>

#include <array>
#include <csetjmp>
#include <memory>

namespace lumacrest {

namespace {

// As the gate reads JPEG: errors unwind with longjmp and every warning (a truncated or corrupt
// stream, which the library would fill with grey) is a failure.
struct JpegPixelErrors {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    std::array<char, JMSG_LENGTH_MAX> message;
};

[[noreturn]] void on_error(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<JpegPixelErrors*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, errors->message.data());
    std::longjmp(errors->jump, 1);
}

void on_message(j_common_ptr cinfo, int level) {
    if (level < 0) on_error(cinfo);
}

void on_output(j_common_ptr) {}

struct JpegPixelReader {
    jpeg_decompress_struct cinfo{};
    JpegPixelErrors errors{};

    JpegPixelReader() {
        cinfo.err = jpeg_std_error(&errors.base);
        errors.base.error_exit = on_error;
        errors.base.emit_message = on_message;
        errors.base.output_message = on_output;
    }
    JpegPixelReader(const JpegPixelReader&) = delete;
    JpegPixelReader& operator=(const JpegPixelReader&) = delete;
    ~JpegPixelReader() { jpeg_destroy_decompress(&cinfo); }
};

bool is_four_component(J_COLOR_SPACE space) { return space == JCS_CMYK || space == JCS_YCCK; }

// The library turns grey, YCbCr and RGB into RGBA itself; four-component files come out as CMYK,
// which is converted here.
bool read_header(JpegPixelReader& r, std::span<const std::uint8_t> bytes) {
    if (setjmp(r.errors.jump)) return false;
    jpeg_create_decompress(&r.cinfo);
    jpeg_mem_src(&r.cinfo, bytes.data(), bytes.size());
    jpeg_read_header(&r.cinfo, TRUE);
    r.cinfo.out_color_space = is_four_component(r.cinfo.jpeg_color_space) ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_calc_output_dimensions(&r.cinfo);
    return true;
}

void read_every_scanline(j_decompress_ptr cinfo, std::uint8_t* pixels, std::size_t stride) {
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW row = pixels + std::size_t{cinfo->output_scanline} * stride;
        jpeg_read_scanlines(cinfo, &row, 1);
    }
}

bool read_scanlines(JpegPixelReader& r, std::uint8_t* pixels, std::size_t stride) {
    if (setjmp(r.errors.jump)) return false;
    jpeg_start_decompress(&r.cinfo);
    read_every_scanline(&r.cinfo, pixels, stride);
    jpeg_finish_decompress(&r.cinfo);
    return true;
}

// Files written by Adobe's applications (the ones with its marker) store CMYK inverted; the others
// store ink amounts. Either way the four samples are turned into RGB in place, 4 bytes a pixel.
void cmyk_to_rgba(Bytes& pixels, bool inverted) {
    const auto brightness = [inverted](std::uint8_t sample) -> unsigned { return inverted ? sample : 255u - sample; };
    for (std::size_t i = 0; i + 4 <= pixels.size(); i += 4) {
        const unsigned key = brightness(pixels[i + 3]);
        for (std::size_t channel = 0; channel < 3; ++channel)
            pixels[i + channel] = static_cast<std::uint8_t>(brightness(pixels[i + channel]) * key / 255);
        pixels[i + 3] = 255;
    }
}

}  // namespace

PixelsResult decode_jpeg_rgba(std::span<const std::uint8_t> bytes) {
    JpegPixelReader r;
    if (!read_header(r, bytes)) return std::unexpected(r.errors.message.data());
    RgbaImage image;
    image.width = r.cinfo.output_width;
    image.height = r.cinfo.output_height;
    if (auto overrun = rgba_limit_overrun(image.width, image.height)) return std::unexpected(*overrun);
    const std::size_t stride = std::size_t{image.width} * 4;
    image.pixels.resize(stride * image.height);
    if (!read_scanlines(r, image.pixels.data(), stride)) return std::unexpected(r.errors.message.data());
    if (r.cinfo.out_color_space == JCS_CMYK) cmyk_to_rgba(image.pixels, r.cinfo.saw_Adobe_marker);
    return image;
}

}  // namespace lumacrest
