#include "delivery/image_pixels.h"

#include "delivery/jpeg_reader.h"

#include <algorithm>

namespace lumacrest {

namespace {

bool is_four_component(J_COLOR_SPACE space) { return space == JCS_CMYK || space == JCS_YCCK; }

// The library turns grey, YCbCr and RGB into RGBA itself; four-component files come out as CMYK,
// which is converted here.
void choose_rgba_or_cmyk(jpeg_decompress_struct& cinfo) {
    cinfo.out_color_space = is_four_component(cinfo.jpeg_color_space) ? JCS_CMYK : JCS_EXT_RGBA;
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

// The smallest scale M/8 whose output keeps the long side at or above the wanted one.
bool choose_reduction(JpegReader& r, std::uint32_t min_long_side) {
    if (setjmp(r.errors.jump)) return false;
    const std::uint32_t long_side = std::max(r.cinfo.image_width, r.cinfo.image_height);
    r.cinfo.scale_denom = 8;
    for (unsigned eighths = 1; eighths <= 8; ++eighths) {
        if ((long_side * eighths + 7) / 8 >= min_long_side || eighths == 8) {
            r.cinfo.scale_num = eighths;
            break;
        }
    }
    jpeg_calc_output_dimensions(&r.cinfo);
    return true;
}

PixelsResult decode_header_read(JpegReader& r) {
    RgbaImage image;
    image.width = r.cinfo.output_width;
    image.height = r.cinfo.output_height;
    if (auto overrun = rgba_limit_overrun(image.width, image.height)) return std::unexpected(*overrun);
    const std::size_t stride = std::size_t{image.width} * 4;
    image.pixels.resize(stride * image.height);
    if (!read_jpeg_scanlines(r, image.pixels.data(), stride)) return std::unexpected(r.errors.message.data());
    if (r.cinfo.out_color_space == JCS_CMYK) cmyk_to_rgba(image.pixels, r.cinfo.saw_Adobe_marker);
    return image;
}

}  // namespace

PixelsResult decode_jpeg_rgba(std::span<const std::uint8_t> bytes) {
    JpegReader r;
    if (!read_jpeg_header(r, bytes, choose_rgba_or_cmyk)) return std::unexpected(r.errors.message.data());
    return decode_header_read(r);
}

PixelsResult decode_jpeg_rgba_reduced(std::span<const std::uint8_t> bytes, std::uint32_t min_long_side) {
    JpegReader r;
    if (!read_jpeg_header(r, bytes, choose_rgba_or_cmyk) || !choose_reduction(r, min_long_side))
        return std::unexpected(r.errors.message.data());
    return decode_header_read(r);
}

}  // namespace lumacrest
