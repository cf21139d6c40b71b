#include "delivery/cover_pixels.h"

#include "util/files.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace lumacrest {

namespace {

StudioError undecodable(std::string_view text) {
    return StudioError::storage("解码封面图像失败：" + std::string(text));
}

// The extension without its dot, as the decoder choice reads it.
std::string extension_of(const std::filesystem::path& file) {
    const std::string extension = file.extension().string();
    return extension.empty() ? extension : extension.substr(1);
}

}  // namespace

Result<RgbaImage> read_cover_pixels(const std::filesystem::path& file) {
    struct stat info {};
    if (file.native().find('\0') != std::string::npos || ::stat(file.c_str(), &info) != 0)
        return fail(StudioError::not_found("本地封面原图不存在：" + path_to_text(file)));
    // Opening a FIFO would wait for a writer; a directory reads as an error anyway.
    if (!S_ISREG(info.st_mode)) return fail(undecodable(std::strerror(S_ISDIR(info.st_mode) ? EISDIR : EINVAL)));
    const auto bytes = read_file_bytes(file);
    if (!bytes) return fail(undecodable(bytes.error().message()));
    auto image = decode_rgba_by_extension(*bytes, extension_of(file));
    if (!image) return fail(undecodable(image.error()));
    return std::move(*image);
}

}  // namespace lumacrest
