#pragma once

// Local files for the page's images: asset://localhost/<percent-encoded absolute path>, served only
// inside the data root and the resource root.

#include "shell/asset_admission.h"

#include <webkit2/webkit2.h>

#include <optional>

namespace lumacrest {

inline constexpr const char* kAssetScheme = "asset";

class AssetScheme {
public:
    explicit AssetScheme(WebKitWebContext* context);
    AssetScheme(const AssetScheme&) = delete;
    AssetScheme& operator=(const AssetScheme&) = delete;

    void serve_web_view(WebKitWebView* web_view) { m_web_view = web_view; }
    // Until the roots are known every request is refused.
    void set_scope(AssetScope scope) { m_scope = std::move(scope); }

private:
    static void on_request(WebKitURISchemeRequest* request, gpointer self);

    WebKitWebView* m_web_view = nullptr;
    std::optional<AssetScope> m_scope;
};

}  // namespace lumacrest
