#pragma once

// The page and the built-in files, compiled into the studio as one table of Brotli streams made at
// build time from the page build and resources/builtin. The `app` scheme serves the page from it;
// nothing of it is read from disk at run time.

#include "util/files.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace lumacrest {

struct PageAssetEntry {
    std::string_view path;  // the URL path, "/index.html", "/builtin/models.json", …
    std::span<const std::uint8_t> brotli;
    std::size_t size;  // the decompressed size
};

// The generated table, sorted by path.
std::span<const PageAssetEntry> page_asset_table();

struct PageAsset {
    Bytes bytes;
    std::string_view content_type;
};

// The entry whose key equals the path ("/" is "/index.html"), decompressed; none for any other path.
std::optional<PageAsset> load_page_asset(std::string_view url_path);

// text/html, text/javascript, text/css, application/json, image/png, image/webp, … by extension.
std::string_view page_asset_content_type(std::string_view path);

}  // namespace lumacrest
