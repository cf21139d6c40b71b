#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

namespace lumacrest {

struct DecodedSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The pixel size of a fully decoded image, or the decoder's own description of the failure.
// Pixels are decoded row by row where the codec allows and are gone when the call returns.
using DecodeResult = std::expected<DecodedSize, std::string>;

DecodeResult decode_png_fully(std::span<const std::uint8_t> bytes);
DecodeResult decode_jpeg_fully(std::span<const std::uint8_t> bytes);
DecodeResult decode_webp_fully(std::span<const std::uint8_t> bytes);

// Checked from the header before any pixel buffer exists: the description of the overrun when
// `height` rows of `row_bytes` each (the pixels the file holds, in its own channels and sample
// size) exceed the decoding limit, none when they fit.
std::optional<std::string> decode_limit_overrun(std::uint32_t width, std::uint32_t height, std::uint64_t row_bytes);

}  // namespace lumacrest
