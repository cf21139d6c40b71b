// Temporary stand-in for the generated table: a few files, stored uncompressed.

#include "shell/page_assets.h"

#include <array>

namespace lumacrest {

std::string_view stub_index_html();
std::string_view stub_css();
std::string_view stub_app_icon();
std::string_view stub_workflows();

std::span<const PageAssetEntry> page_asset_table() { return {}; }

std::optional<PageAsset> load_page_asset(std::string_view url_path) {
    if (url_path == "/") url_path = "/index.html";
    std::string_view bytes;
    if (url_path == "/index.html") bytes = stub_index_html();
    else if (url_path == "/assets/stub.css") bytes = stub_css();
    else if (url_path == "/builtin/app-icon.png") bytes = stub_app_icon();
    else if (url_path == "/builtin/workflows.json") bytes = stub_workflows();
    else return std::nullopt;
    return PageAsset{Bytes(bytes.begin(), bytes.end()), page_asset_content_type(url_path)};
}

std::string_view page_asset_content_type(std::string_view path) {
    if (path.ends_with(".html")) return "text/html";
    if (path.ends_with(".css")) return "text/css";
    if (path.ends_with(".js")) return "text/javascript";
    if (path.ends_with(".json")) return "application/json";
    if (path.ends_with(".png")) return "image/png";
    return "application/octet-stream";
}

}  // namespace lumacrest
