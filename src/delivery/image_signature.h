#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace lumacrest {

// The encodings recognised by their leading bytes; only the first three are accepted.
enum class ImageCodec {
    Png,
    Jpeg,
    WebP,
    Gif,
    Tiff,
    Dds,
    Bmp,
    Ico,
    RadianceHdr,
    Avif,
    OpenExr,
    Qoi,
    Pnm,
    Farbfeld,
};

// The encoding named by the first matching signature, or none when no signature matches.
std::optional<ImageCodec> recognise_image_codec(std::span<const std::uint8_t> bytes);

}  // namespace lumacrest
