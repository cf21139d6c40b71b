/*
 * Chooses the RGBA decoder from the extension alone and applies the shared decoding limit to
 * four-byte pixels.
 */
#include "delivery/image_pixels.h"

#include "delivery/image_decoders.h"
#include "util/text.h"

namespace lumacrest {

std::optional<std::string> rgba_limit_overrun(std::uint32_t width, std::uint32_t height) {
    // Widened before multiplying: in 32 bits a width of 1073741824 would wrap to 0 and pass.
    return decode_limit_overrun(width, height, std::uint64_t{width} * 4);
}

PixelsResult decode_rgba_by_extension(std::span<const std::uint8_t> bytes, std::string_view extension) {
    const std::string lowered = ascii_lowercase(extension);
    if (lowered == "png") return decode_png_rgba(bytes);
    if (lowered == "jpg" || lowered == "jpeg") return decode_jpeg_rgba(bytes);
    if (lowered == "webp") return decode_webp_rgba(bytes);
    // The extension may come from a file name with arbitrary bytes, so it is made valid UTF-8 for
    // the message.
    return std::unexpected("no image decoder for the file extension \"" + to_valid_utf8(extension) + "\"");
}

}  // namespace lumacrest
