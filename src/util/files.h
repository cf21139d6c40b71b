#pragma once

#include "error/result.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace lumacrest {

using Bytes = std::vector<std::uint8_t>;

// A path as text for rows and replies: bytes that are not UTF-8 become U+FFFD.
std::string path_to_text(const std::filesystem::path& path);

// A path from stored or sent text; refuses a NUL byte, which no file name can hold.
Result<std::filesystem::path> path_from_text(std::string_view text);

Result<Bytes> read_file_bytes(const std::filesystem::path& path);
// Creates or truncates the file.
Result<void> write_file_bytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
// Removal that never fails the caller: a file already gone, or one that cannot be removed, only
// stays behind.
void remove_file_quietly(const std::filesystem::path& path);
// The same for a path as stored; one holding NUL names no file and is skipped.
void remove_stored_file_quietly(std::string_view path_text);

// Creates the folder with all missing parents; an existing folder is fine.
Result<void> make_directories(const std::filesystem::path& path);

}  // namespace lumacrest
