#pragma once

#include "error/result.h"
#include "util/files.h"

#include <filesystem>

namespace lumacrest {

// Reads an image file the user picked or dropped. It is looked at first: a directory, a device,
// a FIFO or a file over the gate's size limit answers the gate's own message without being read.
Result<Bytes> read_picked_image_file(const std::filesystem::path& path);

}  // namespace lumacrest
