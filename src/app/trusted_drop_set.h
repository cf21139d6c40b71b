#pragma once

// The record of image files the user really dropped on the window from another program. The
// commands that import a file by its path accept only paths held here, so the page cannot make
// the studio read an arbitrary file by naming it.

#include "error/result.h"

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>

namespace lumacrest {

// A drop that finds more entries than this empties the set first.
inline constexpr std::size_t kTrustedDropSetLimit = 2048;

class TrustedDropSet {
public:
    // Adds each existing regular image file of one drop: the path as delivered and, when it
    // resolves, its canonical form. Never fails; unusable paths are skipped.
    void record(std::span<const std::filesystem::path> paths);
    // The path to read (canonical when it resolves) when the trimmed text names a dropped file.
    // A path whose canonical form resolves is admitted only when that form is held too, so a
    // dropped link that now points elsewhere, or a file replaced by such a link, is refused.
    Result<std::filesystem::path> verify(std::string_view path_text) const;
    std::size_t size() const;

private:
    mutable std::mutex m_mutex;
    // Kept as component keys (path_components.h), so "a//b/./c/" and "a/b/c" are one entry.
    std::unordered_set<std::string> m_entries;
};

void record_os_dropped_paths(TrustedDropSet& set, std::span<const std::filesystem::path> paths);
Result<std::filesystem::path> verify_os_dropped_image_path(const TrustedDropSet& set, std::string_view path);

// The final component's extension is png, jpg, jpeg or webp (ASCII case ignored).
bool is_supported_image_path(const std::filesystem::path& path);
// The file name without its extension, trimmed; the default when that is empty or not UTF-8.
std::string file_stem_or_default(const std::filesystem::path& path, std::string_view fallback);

}  // namespace lumacrest
