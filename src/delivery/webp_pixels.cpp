/*
 * Decodes WebP bytes into an RGBA image. The header is read first, and its width and height must
 * pass rgba_limit_overrun before pixel memory is set aside. The image, so far holding only its
 * dimensions, is then moved into one of two decoders: a still is written by libwebp straight into
 * the image's vector, while an animation gives its first composed frame, copied out of the
 * decoder's canvas. Failures come back as text in the unexpected side of the result.
 */
#include "delivery/image_pixels.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <memory>

namespace lumacrest {

namespace {

std::string describe(VP8StatusCode status) {
    switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY: return "WebP out of memory";
    case VP8_STATUS_INVALID_PARAM: return "WebP invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR: return "WebP bitstream error";
    case VP8_STATUS_UNSUPPORTED_FEATURE: return "WebP unsupported feature";
    case VP8_STATUS_NOT_ENOUGH_DATA: return "WebP not enough data (truncated file)";
    default: return "WebP decoding failed";
    }
}

// Straight into the image's own buffer, made once the header has passed the limit.
PixelsResult decode_still(std::span<const std::uint8_t> bytes, RgbaImage image) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return std::unexpected("WebP decoder version mismatch");
    // The size_t operand comes first so that the product is computed in that type and not in 32
    // bits. A 4000 by 3000 image takes 4000 * 4 * 3000 = 48,000,000 bytes.
    image.pixels.resize(std::size_t{image.width} * 4 * image.height);
    config.output.colorspace = MODE_RGBA;
    // libwebp writes into the vector's memory and does not own it, so the vector must not be
    // resized until WebPDecode has returned.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = image.pixels.data();
    config.output.u.RGBA.stride = static_cast<int>(image.width * 4);
    config.output.u.RGBA.size = image.pixels.size();
    const VP8StatusCode status = WebPDecode(bytes.data(), bytes.size(), &config);
    // Releases only what libwebp allocated itself, never the external pixels. It runs before the
    // status check so that the failure path is covered too.
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) return std::unexpected(describe(status));
    return image;
}

struct AnimDecoderDeleter {
    void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

// The first frame composed on the canvas, which the decoder keeps as RGBA.
PixelsResult decode_first_frame(std::span<const std::uint8_t> bytes, RgbaImage image) {
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) return std::unexpected("WebP decoder version mismatch");
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    // Only a view: the caller's bytes must outlive the decoder, which reads from them.
    const WebPData data{bytes.data(), bytes.size()};
    const std::unique_ptr<WebPAnimDecoder, AnimDecoderDeleter> decoder(WebPAnimDecoderNew(&data, &options));
    if (!decoder) return std::unexpected("WebP animation could not be read");
    std::uint8_t* canvas = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp))
        return std::unexpected("WebP animation frame 1 could not be decoded");
    // The canvas belongs to the decoder and goes away with it on return, so the pixels are copied
    // here.
    image.pixels.assign(canvas, canvas + std::size_t{image.width} * 4 * image.height);
    return image;
}

}  // namespace

PixelsResult decode_webp_rgba(std::span<const std::uint8_t> bytes) {
    WebPBitstreamFeatures features;
    const VP8StatusCode header = WebPGetFeatures(bytes.data(), bytes.size(), &features);
    if (header != VP8_STATUS_OK) return std::unexpected(describe(header));
    RgbaImage image;
    image.width = static_cast<std::uint32_t>(features.width);
    image.height = static_cast<std::uint32_t>(features.height);
    if (auto overrun = rgba_limit_overrun(image.width, image.height)) return std::unexpected(*overrun);
    if (features.has_animation) return decode_first_frame(bytes, std::move(image));
    return decode_still(bytes, std::move(image));
}

}  // namespace lumacrest
