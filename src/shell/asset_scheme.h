#pragma once

// Local files for the page's images: asset://localhost/<percent-encoded absolute path>, served only
// inside the data root and the resource root. "?side=N" asks for a copy whose long side is N pixels
// (one of a few fixed sizes), made off the window's thread; the plain address is the file itself.

#include "shell/asset_admission.h"
#include "shell/scaled_assets.h"

#include <webkit2/webkit2.h>

#include <optional>

namespace lumacrest {

inline constexpr const char* kAssetScheme = "asset";

class AssetScheme {
public:
    AssetScheme(WebKitWebContext* context, RunOnMain run_on_main);
    AssetScheme(const AssetScheme&) = delete;
    AssetScheme& operator=(const AssetScheme&) = delete;

    void serve_web_view(WebKitWebView* web_view) { m_web_view = web_view; }
    // Until the roots are known every request is refused.
    void set_scope(AssetScope scope) { m_scope = std::move(scope); }

private:
    static void on_request(WebKitURISchemeRequest* request, gpointer self);
    void serve_scaled(WebKitURISchemeRequest* request, const AdmittedAsset& asset, std::uint32_t long_side);

    WebKitWebView* m_web_view = nullptr;
    std::optional<AssetScope> m_scope;
    ScaledAssets m_scaled;
};

}  // namespace lumacrest
