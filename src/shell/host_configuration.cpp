/*
 * Assembles the start-up record from compiled-in constants, the page table and the version found
 * at run time. The page table is checked first, so a record is returned only when the page and its
 * icon are both present.
 */
#include "shell/host_configuration.h"

#include "app/start_up.h"
#include "shell/install_paths.h"
#include "shell/release_feed_settings.h"

#include <algorithm>

namespace lumacrest {

namespace {

// Paths must match exactly, leading slash and letter case included.
bool table_holds(std::span<const PageAssetEntry> table, std::string_view path) {
    return std::ranges::any_of(table, [&](const PageAssetEntry& entry) { return entry.path == path; });
}

// The url has no leading slash, unlike the same page's key in the asset table, "/index.html".
WindowSettings main_window_settings() {
    return WindowSettings{
        .label = std::string(kMainWindowLabel),
        .title = std::string(kProductName),
        .url = "index.html",
        .width = 1440,
        .height = 900,
        .min_width = 1120,
        .min_height = 720,
        .resizable = true,
        .centered = false,
        .fullscreen = false,
        .maximized = false,
        .decorations = true,
        .file_drop = true,
    };
}

}  // namespace

std::string_view studio_version() { return LUMACREST_VERSION; }

std::expected<HostConfiguration, std::string> build_host_configuration() {
    const auto table = page_asset_table();
    // The first missing entry ends the build and is named in the error, as in "the page table
    // holds no /index.html".
    for (std::string_view required : {"/index.html", "/builtin/app-icon.png"})
        if (!table_holds(table, required)) return std::unexpected("the page table holds no " + std::string(required));
    // page_assets is a span, so the record views the table's entries and does not copy them.
    return HostConfiguration{
        .product_name = std::string(kProductName),
        .version = running_version(studio_version(), resource_directory()),
        .identifier = std::string(kApplicationId),
        .window = main_window_settings(),
        .content_security_policy = std::string(kContentSecurityPolicy),
        .page_assets = table,
        .updater = {.feed_url = std::string(kReleaseFeedUrl), .public_key = std::string(kReleasePublicKey)},
    };
}

}  // namespace lumacrest
