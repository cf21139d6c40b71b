#pragma once

#include "error/result.h"

#include <cstdint>
#include <span>
#include <string>

namespace lumacrest {

inline constexpr std::size_t kMinImageBytes = 16;
inline constexpr std::size_t kMaxImageBytes = 26'214'400;
inline constexpr std::uint64_t kMaxDecodedImageBytes = 536'870'912;
inline constexpr std::uint32_t kMinImageSide = 16;

struct ImageInspection {
    std::string extension;  // "png", "jpg" or "webp"
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const ImageInspection&) const = default;
};

// The one check of every image the backend stores, uploads or downloads: size, encoding by
// content, a full decode under the memory limit and the smallest size. Keeps no pixels.
Result<ImageInspection> validate_and_inspect_image_bytes(std::span<const std::uint8_t> bytes);

}  // namespace lumacrest
