#pragma once

// The fixed record the studio starts from: who it is, the one window it opens, the policy its page
// runs under and the page itself. Built once, before the window exists, and never changed.

#include "shell/page_assets.h"

#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace lumacrest {

inline constexpr std::string_view kProductName = "Lumacrest";
inline constexpr std::string_view kMainWindowLabel = "main";

// The page's origin allows nothing else: scripts, fetches and styles from itself, local images
// through the asset scheme. The command channel is a script message handler, which the policy does
// not govern, and byte-carrying calls post to the page's own origin.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; img-src 'self' asset: blob: data:; style-src 'self' 'unsafe-inline'; "
    "font-src 'self' data:; connect-src 'self'";

struct WindowSettings {
    std::string label;
    std::string title;
    std::string url;  // the page inside the origin
    int width = 0;
    int height = 0;
    int min_width = 0;
    int min_height = 0;
    bool resizable = false;
    bool centered = false;
    bool fullscreen = false;
    bool maximized = false;
    bool decorations = false;
    bool file_drop = false;
};

// Where the self-update looks for releases and the key that signs their packages.
struct UpdaterSettings {
    std::string feed_url;
    std::string public_key;  // Base64 of a minisign public-key file, 152 characters
};

struct HostConfiguration {
    std::string product_name;
    std::string version;  // the version this process runs as
    std::string identifier;
    WindowSettings window;
    std::string content_security_policy;
    std::span<const PageAssetEntry> page_assets;
    UpdaterSettings updater;
};

// The version this build was made as.
std::string_view studio_version();

// Fails, with a short reason, only when the build carries no page to open.
std::expected<HostConfiguration, std::string> build_host_configuration();

}  // namespace lumacrest
