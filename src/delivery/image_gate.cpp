/*
 * Admits or refuses image bytes with the cheap checks first: length, signature, accepted codec,
 * and only then the full decode and the side lengths. The first failed check ends the run with a
 * validation error carrying its own message. The decoding limit's arithmetic also lives here, and
 * the RGBA limit check reuses it.
 */
#include "delivery/image_gate.h"

#include "delivery/image_decoders.h"
#include "delivery/image_signature.h"

#include <string>
#include <string_view>

namespace lumacrest {

namespace {

struct AcceptedCodec {
    std::string_view extension;
    DecodeResult (*decode)(std::span<const std::uint8_t>);
};

// GIF, TIFF and the other recognised but unaccepted codecs give none, which lets the caller answer
// with a different message than for unknown bytes.
std::optional<AcceptedCodec> accepted_codec(ImageCodec codec) {
    switch (codec) {
    case ImageCodec::Png: return AcceptedCodec{"png", decode_png_fully};
    case ImageCodec::Jpeg: return AcceptedCodec{"jpg", decode_jpeg_fully};
    case ImageCodec::WebP: return AcceptedCodec{"webp", decode_webp_fully};
    default: return std::nullopt;
    }
}

std::unexpected<StudioError> refuse(std::string_view message) {
    return fail(StudioError::validation(std::string(message)));
}

}  // namespace

// Rounding the division down loses nothing for whole bytes: at 4096 rows the limit allows 131072
// bytes a row, so 131072 fits and 131073 does not. The zero test also keeps the division valid.
std::optional<std::string> decode_limit_overrun(std::uint32_t width, std::uint32_t height, std::uint64_t row_bytes) {
    // rows x row_bytes might not fit in 64 bits, so compare against the bytes a row may take.
    if (height == 0 || row_bytes <= kMaxDecodedImageBytes / height) return std::nullopt;
    return std::to_string(width) + "x" + std::to_string(height) + " pixels need more than the " +
           std::to_string(kMaxDecodedImageBytes) + " bytes allowed for decoding";
}

Result<ImageInspection> validate_and_inspect_image_bytes(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kMinImageBytes) return refuse(kImageEmptyOrBrokenMessage);
    if (bytes.size() > kMaxImageBytes) return refuse(kImageTooLargeMessage);

    const std::optional<ImageCodec> codec = recognise_image_codec(bytes);
    if (!codec) return refuse(kImageUnknownFormatMessage);
    const std::optional<AcceptedCodec> accepted = accepted_codec(*codec);
    if (!accepted) return refuse(kImageRefusedEncodingMessage);

    const DecodeResult decoded = accepted->decode(bytes);
    if (!decoded) return refuse(std::string(kImageDecodeFailedPrefix) + decoded.error());
    if (decoded->width < kMinImageSide || decoded->height < kMinImageSide) return refuse(kImageTooSmallMessage);
    // The extension comes from the recognised content, so any JPEG is reported as "jpg".
    return ImageInspection{std::string(accepted->extension), decoded->width, decoded->height};
}

}  // namespace lumacrest
