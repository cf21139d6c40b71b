#pragma once

#include "error/result.h"

#include <filesystem>

namespace lumacrest {

// Extracts a gzip-compressed tar archive into `destination`, an existing empty folder. Only
// regular files, folders and symbolic links are taken, each at a relative path without "..";
// a link's target must be relative and stay inside the tree (its ".." steps come first and climb
// no higher than the tree's top). Hard links, devices, fifos and sockets are refused. Every entry
// is written through folders opened one name at a time from `destination` without following
// links, so nothing is written outside it whatever the archive holds. Files get mode 0755 when the
// archive marks them executable and 0644 otherwise (less the umask); set-id bits are never kept.
// A refused entry is a Validation error naming it; what was already written stays for the caller
// to remove.
Result<void> extract_package_archive(const std::filesystem::path& archive, const std::filesystem::path& destination);

}  // namespace lumacrest
