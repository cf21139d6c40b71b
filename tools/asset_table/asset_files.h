#pragma once

#include "tool_result.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lumacrest::asset_table {

struct AssetFile {
    std::string key;  // the URL path the page asks for
    std::filesystem::path file;
};

// Every regular file below `root`, keyed by `key_prefix` joined with its path below the root.
// A symbolic link, a file that is not regular, or a name that is not UTF-8 fails the whole walk:
// the table must hold exactly what the page can ask for, nothing that points elsewhere.
ToolResult<std::vector<AssetFile>> collect_asset_files(const std::filesystem::path& root, std::string_view key_prefix);

// Sorts by key and refuses two files under one key, which the lookup could not tell apart.
ToolResult<std::vector<AssetFile>> sorted_by_key(std::vector<AssetFile> files);

}  // namespace lumacrest::asset_table
