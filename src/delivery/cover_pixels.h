#pragma once

#include "delivery/image_pixels.h"
#include "error/result.h"

#include <filesystem>

namespace lumacrest {

// A stored cover's pixels, decoded whole by the decoder its extension names, for the clipboard or
// a drag preview. The file's metadata unreadable: NotFound "本地封面原图不存在：{path}"; the file
// not readable or not decodable: Storage "解码封面图像失败：{text}". The image is not checked
// again: it passed the gate when it was stored.
Result<RgbaImage> read_cover_pixels(const std::filesystem::path& file);

}  // namespace lumacrest
