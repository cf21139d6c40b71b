#pragma once

// A manual export: the save dialog's proposal, and the copy of the stored cover to the file the
// user chose there.

#include "error/result.h"

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace lumacrest {

// What the save dialog offers for a stored cover: its real extension and a filter of that type.
struct ExportFileType {
    std::string_view extension;  // "png", "jpg" or "webp"
    std::string_view filter_name;
    std::span<const std::string_view> filter_extensions;
};

// By the stored file's extension (stored files carry the one the image gate found): jpg or jpeg,
// webp, and png for anything else.
ExportFileType export_file_type(const std::filesystem::path& stored_file);

// The page's suggestion as one file name carrying the stored file's extension: separators and
// control characters become "_", an image extension it already ends in is replaced, and a name
// left blank is the default stem.
std::string proposed_export_name(std::string_view suggested_name, std::string_view extension);

// Copies the source byte for byte to the destination, creating its missing folders, and answers
// the destination as text. The copy is written to a temporary file in the destination's folder and
// renamed over the destination, so a failed export never leaves a partial file, and an existing
// file there is either kept whole or replaced whole. A destination that is the source itself
// (same device and inode) is answered without copying.
// Source metadata unreadable: NotFound "本地封面原图不存在"; anything else: Storage with the
// operating system's text.
Result<std::string> export_cover_to_destination(const std::filesystem::path& source,
                                                const std::filesystem::path& destination);

}  // namespace lumacrest
