#include "delivery/image_decoders.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <memory>
#include <string>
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

// Decodes every pixel of a still image (or of one animation frame's bitstream) while keeping almost
// none: the output is cropped to the image's first column, so no buffer of the full output size ever
// exists. libwebp still decodes every row whole (a lossless bitstream is entropy-decoded and inverse
// transformed row by row over its full width; every lossy macroblock is parsed and reconstructed)
// and only converts that column to RGB. A lossless bitstream keeps its whole ARGB image (4 bytes a
// pixel, plus 17 rows of cache), since any later pixel may copy from any earlier one; a lossy one
// keeps a few macroblock rows, and with alpha the whole alpha plane (1 byte a pixel) and that plane's
// own lossless decoding state. With the crop libwebp also leaves out the lossy in-loop smoothing
// filter right of the first macroblocks; it refuses nothing.
VP8StatusCode decode_still(std::span<const std::uint8_t> bytes, int height, bool has_alpha) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return VP8_STATUS_INVALID_PARAM;
    config.options.use_cropping = 1;
    config.options.crop_left = 0;
    config.options.crop_top = 0;
    config.options.crop_width = 1;
    config.options.crop_height = height;
    config.output.colorspace = has_alpha ? MODE_RGBA : MODE_RGB;
    const VP8StatusCode status = WebPDecode(bytes.data(), bytes.size(), &config);
    WebPFreeDecBuffer(&config.output);
    return status;
}

struct AnimDecoderDeleter {
    void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};
using AnimDecoder = std::unique_ptr<WebPAnimDecoder, AnimDecoderDeleter>;

// The demuxer refused the container: cut short, or not a valid animation.
std::unexpected<std::string> container_failure(const WebPData& data) {
    WebPDemuxState state = WEBP_DEMUX_PARSE_ERROR;
    WebPDemuxDelete(WebPDemuxPartial(&data, &state));
    if (state == WEBP_DEMUX_PARSE_ERROR) return webp_failure(VP8_STATUS_BITSTREAM_ERROR);
    if (state != WEBP_DEMUX_DONE) return webp_failure(VP8_STATUS_NOT_ENOUGH_DATA);
    return std::unexpected(std::string("WebP animation decoder could not be created"));
}

// The animation decoder says only that a frame failed; decoding that frame's bitstream alone says why.
std::unexpected<std::string> frame_failure(const WebPAnimDecoder* decoder, int frame_number) {
    const std::string frame = "WebP animation frame " + std::to_string(frame_number);
    WebPIterator iter;
    if (!WebPDemuxGetFrame(WebPAnimDecoderGetDemuxer(decoder), frame_number, &iter))
        return std::unexpected(frame + " is missing");
    const std::span<const std::uint8_t> fragment(iter.fragment.bytes, iter.fragment.size);
    const VP8StatusCode status = decode_still(fragment, iter.height, iter.has_alpha != 0);
    WebPDemuxReleaseIterator(&iter);
    if (status == VP8_STATUS_OK) return std::unexpected(frame + " could not be decoded");
    return std::unexpected(frame + ": " + std::string(describe_status(status)));
}

// Every frame is decoded and composed onto the canvas, as a viewer would show it. The animation
// decoder keeps the canvas as RGBA whatever the frames hold, so the limit counts 4 bytes a canvas
// pixel; it keeps a second canvas of the same size for disposal, and each frame's own decoding
// state beside them.
DecodeResult decode_animation(std::span<const std::uint8_t> bytes, std::uint32_t width, std::uint32_t height) {
    if (auto overrun = decode_limit_overrun(width, height, std::uint64_t{width} * 4)) return std::unexpected(*overrun);

    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) return std::unexpected("WebP decoder version mismatch");
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    const WebPData data{bytes.data(), bytes.size()};
    const AnimDecoder decoder(WebPAnimDecoderNew(&data, &options));
    if (!decoder) return container_failure(data);

    int decoded = 0;
    while (WebPAnimDecoderHasMoreFrames(decoder.get())) {
        std::uint8_t* canvas = nullptr;
        int timestamp = 0;
        if (!WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp))
            return frame_failure(decoder.get(), decoded + 1);
        ++decoded;
    }
    return DecodedSize{width, height};
}

}  // namespace

// A still image counts 3 bytes a pixel, 4 with alpha: the channels the file holds.
DecodeResult decode_webp_fully(std::span<const std::uint8_t> bytes) {
    WebPBitstreamFeatures features;
    const VP8StatusCode header = WebPGetFeatures(bytes.data(), bytes.size(), &features);
    if (header != VP8_STATUS_OK) return webp_failure(header);

    // For an animation the header's size is the canvas.
    const auto width = static_cast<std::uint32_t>(features.width);
    const auto height = static_cast<std::uint32_t>(features.height);
    if (features.has_animation) return decode_animation(bytes, width, height);

    const std::uint64_t channels = features.has_alpha ? 4 : 3;
    if (auto overrun = decode_limit_overrun(width, height, std::uint64_t{width} * channels))
        return std::unexpected(*overrun);
    const VP8StatusCode decoded = decode_still(bytes, features.height, features.has_alpha != 0);
    if (decoded != VP8_STATUS_OK) return webp_failure(decoded);
    return DecodedSize{width, height};
}

}  // namespace lumacrest
