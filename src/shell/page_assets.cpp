/*
 * Serves files from the compiled-in table: a URL path is found by binary search, its Brotli stream
 * is decompressed into a fresh buffer, and the content type follows from the extension. An unknown
 * path and a stream that fails to decode both give an empty result, so callers cannot tell them
 * apart.
 */
#include "shell/page_assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <utility>

namespace lumacrest {

namespace {

constexpr std::string_view kIndexPath = "/index.html";
constexpr std::string_view kOctetStream = "application/octet-stream";

// The types the page build and the built-in files use; Vite may emit fonts and icons too.
constexpr std::array<std::pair<std::string_view, std::string_view>, 15> kContentTypes{{
    {".html", "text/html"},
    {".js", "text/javascript"},
    {".mjs", "text/javascript"},
    {".css", "text/css"},
    {".json", "application/json"},
    {".png", "image/png"},
    {".webp", "image/webp"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".gif", "image/gif"},
    {".svg", "image/svg+xml"},
    {".ico", "image/x-icon"},
    {".woff2", "font/woff2"},
    {".woff", "font/woff"},
    {".wasm", "application/wasm"},
}};

const PageAssetEntry* find_entry(std::string_view path) {
    const auto table = page_asset_table();
    // The search gives the first entry not below the path, which may be a neighbour or the end,
    // hence the equality check. With "/a" and "/c" in the table, "/b" lands on "/c" and gives
    // null. A table out of order would hide entries that exist.
    const auto it = std::ranges::lower_bound(table, path, {}, &PageAssetEntry::path);
    return it != table.end() && it->path == path ? &*it : nullptr;
}

// The stream must decode to exactly the recorded size; anything else is a broken table.
std::optional<Bytes> decompressed(const PageAssetEntry& entry) {
    Bytes bytes(entry.size);
    std::uint8_t spare = 0;  // an empty file still needs somewhere to point
    std::size_t decoded = bytes.size();
    // The size is the buffer's capacity going in and the bytes written coming out. A longer stream
    // fails for lack of room; a shorter one is caught by the comparison below.
    const BrotliDecoderResult result = BrotliDecoderDecompress(entry.brotli.size(), entry.brotli.data(), &decoded,
                                                               bytes.empty() ? &spare : bytes.data());
    if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != entry.size) return std::nullopt;
    return bytes;
}

}  // namespace

std::optional<PageAsset> load_page_asset(std::string_view url_path) {
    if (url_path == "/") url_path = kIndexPath;
    const PageAssetEntry* entry = find_entry(url_path);
    if (!entry) return std::nullopt;
    auto bytes = decompressed(*entry);
    if (!bytes) return std::nullopt;
    // The bytes belong to the caller, while the type is a view of a constant that lives as long as
    // the program.
    return PageAsset{std::move(*bytes), page_asset_content_type(entry->path)};
}

std::string_view page_asset_content_type(std::string_view path) {
    // Without a slash, rfind gives npos and adding one wraps to zero, so the whole path is the
    // name. Cutting at the slash keeps a directory's dot out: "/v1.2/readme" has no extension.
    const std::string_view name = path.substr(path.rfind('/') + 1);
    // The last dot counts, so "app.min.js" gives ".js". The comparison is case-sensitive: ".PNG"
    // falls back to the octet stream.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return kOctetStream;
    const std::string_view extension = name.substr(dot);
    const auto it = std::ranges::find(kContentTypes, extension, &std::pair<std::string_view, std::string_view>::first);
    return it != kContentTypes.end() ? it->second : kOctetStream;
}

}  // namespace lumacrest
