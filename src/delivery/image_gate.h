#pragma once

#include "error/result.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace lumacrest {

inline constexpr std::size_t kMinImageBytes = 16;
inline constexpr std::size_t kMaxImageBytes = 26'214'400;
inline constexpr std::uint64_t kMaxDecodedImageBytes = 536'870'912;
inline constexpr std::uint32_t kMinImageSide = 16;

inline constexpr std::string_view kImageEmptyOrBrokenMessage = "图片文件为空或已损坏";
inline constexpr std::string_view kImageTooLargeMessage = "单张图片体积不能超过 25MB";
inline constexpr std::string_view kImageUnknownFormatMessage = "不支持的图片格式（仅支持 PNG / JPG / WebP）";
inline constexpr std::string_view kImageRefusedEncodingMessage = "不支持的图片编码格式（仅支持 PNG / JPG / WebP）";
inline constexpr std::string_view kImageDecodeFailedPrefix = "图片内容解码校验失败：";
inline constexpr std::string_view kImageTooSmallMessage = "图片分辨率过小（需至少 16x16 像素）";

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
