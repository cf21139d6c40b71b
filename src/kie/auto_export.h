#pragma once

// The copy of a finished cover in the user's auto-export folder, under a name no other file has.

#include "util/files.h"

#include <expected>
#include <filesystem>
#include <span>
#include <string_view>
#include <system_error>

namespace lumacrest {

// Creates the folder (with its parents) and a new file in it: the file name itself, or when that
// is taken "{stem}_{6 hex}.{ext}" up to nine times, then once "{stem}_{32 hex}.{ext}". An existing
// file is never opened. Any other failure is answered at once; a partly written new file stays.
std::expected<std::filesystem::path, std::error_code> write_unique_auto_export_file(
    const std::filesystem::path& folder, std::string_view file_name, std::string_view extension,
    std::span<const std::uint8_t> bytes);

}  // namespace lumacrest
