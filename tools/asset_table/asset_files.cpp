/*
 * Walks a folder into a list of keyed files and puts such lists in key order. collect_asset_files
 * passes each entry that is not a folder to asset_file_of, and the first refusal ends the walk
 * with its message. The walk promises no order, so sorted_by_key has to run before anything
 * searches the list by key.
 */
#include "asset_files.h"

#include "util/text.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace lumacrest::asset_table {

namespace {

// `status` must come from symlink_status: a status that follows links would describe the target,
// and the first check could not see the link.
ToolResult<AssetFile> asset_file_of(const fs::path& path, fs::file_status status, const fs::path& root,
                                    std::string_view key_prefix) {
    const std::string shown = path.string();
    if (fs::is_symlink(status)) return tool_error("refusing the symbolic link " + shown);
    if (!fs::is_regular_file(status)) return tool_error("refusing " + shown + ": not a regular file");
    // Worked out from the text of the paths, with forward slashes: root "dist", file
    // "dist/assets/a.js" and prefix "/" give "/assets/a.js".
    const std::string relative = path.lexically_relative(root).generic_string();
    if (!is_valid_utf8(relative)) return tool_error("refusing " + shown + ": its name is not UTF-8");
    return AssetFile{std::string(key_prefix) + relative, path};
}

}  // namespace

ToolResult<std::vector<AssetFile>> collect_asset_files(const fs::path& root, std::string_view key_prefix) {
    std::error_code ec;
    if (!fs::is_directory(root, ec)) return tool_error("not a folder: " + root.string());
    std::vector<AssetFile> files;
    fs::recursive_directory_iterator it(root, fs::directory_options::none, ec);
    // A failed start or step sets ec and ends the loop, so the check after it is what tells a
    // broken walk from a finished one.
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // The iterator follows no link, so a link to a folder arrives here as a link and is refused.
        const fs::file_status status = it->symlink_status(ec);
        if (ec) return tool_error("cannot read " + it->path().string() + ": " + ec.message());
        if (fs::is_directory(status)) continue;
        auto file = asset_file_of(it->path(), status, root, key_prefix);
        if (!file) return tool_error(std::move(file).error());
        files.push_back(std::move(*file));
    }
    if (ec) return tool_error("cannot list " + root.string() + ": " + ec.message());
    return files;
}

ToolResult<std::vector<AssetFile>> sorted_by_key(std::vector<AssetFile> files) {
    std::ranges::sort(files, {}, &AssetFile::key);
    // Sorting has put equal keys side by side, so comparing neighbours finds any pair. The match
    // is the first of the two, so its successor exists.
    const auto twin = std::ranges::adjacent_find(files, {}, &AssetFile::key);
    if (twin != files.end()) {
        return tool_error("two files for " + twin->key + ": " + twin->file.string() + " and " +
                          std::next(twin)->file.string());
    }
    return files;
}

}  // namespace lumacrest::asset_table
