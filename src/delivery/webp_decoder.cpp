#include "delivery/image_decoders.h"

#include <webp/decode.h>

#include <string>
#include <memory>
#include <string_view>

namespace lumacrest {

namespace {

std::string_view describe_status(VP8StatusCode status) {
    switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY: return "out of memory";
    case VP8_STATUS_INVALID_PARAM: return "invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR: return "bitstream error";
    case VP8_STATUS_UNSUPPORTED_FEATURE: return "unsupported feature";
    case VP8_STATUS_SUSPENDED: return "decoding suspended";
    case VP8_STATUS_USER_ABORT: return "decoding aborted";
    case VP8_STATUS_NOT_ENOUGH_DATA: return "not enough data (truncated file)";
    default: return "unknown error";
    }
}

std::unexpected<std::string> webp_failure(VP8StatusCode status) {
    return std::unexpected("WebP " + std::string(describe_status(status)));
}

}  // namespace

// libwebp has no row-by-row output for a still image, so the pixels go to one buffer of exactly
// the decoded size, RGB when the image has no alpha.
DecodeResult decode_webp_fully(std::span<const std::uint8_t> bytes) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return std::unexpected("WebP decoder version mismatch");
    const VP8StatusCode header = WebPGetFeatures(bytes.data(), bytes.size(), &config.input);
    if (header != VP8_STATUS_OK) return webp_failure(header);
    // The still-image decoder refuses animations; say so rather than "unsupported feature".
    if (config.input.has_animation) return std::unexpected("animated WebP is not supported");

    const auto width = static_cast<std::uint32_t>(config.input.width);
    const auto height = static_cast<std::uint32_t>(config.input.height);
    const std::uint32_t bytes_per_pixel = config.input.has_alpha ? 4 : 3;
    if (auto overrun = decode_limit_overrun(width, height, bytes_per_pixel)) return std::unexpected(*overrun);

    const std::size_t stride = std::size_t{width} * bytes_per_pixel;
    const std::size_t size = stride * height;
    const auto pixels = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    config.output.colorspace = config.input.has_alpha ? MODE_RGBA : MODE_RGB;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = pixels.get();
    config.output.u.RGBA.stride = static_cast<int>(stride);
    config.output.u.RGBA.size = size;
    const VP8StatusCode decoded = WebPDecode(bytes.data(), bytes.size(), &config);
    WebPFreeDecBuffer(&config.output);
    if (decoded != VP8_STATUS_OK) return webp_failure(decoded);
    return DecodedSize{width, height};
}

}  // namespace lumacrest
