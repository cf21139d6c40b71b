#include "shell/asset_scheme.h"

#include "shell/glib_handles.h"
#include "shell/page_assets.h"
#include "shell/scheme_responses.h"

#include <gio/gio.h>

namespace lumacrest {

AssetScheme::AssetScheme(WebKitWebContext* context) {
    webkit_web_context_register_uri_scheme(context, kAssetScheme, on_request, this, nullptr);
    // The secure page may show its images without a mixed-content downgrade.
    webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context),
                                                          kAssetScheme);
}

void AssetScheme::on_request(WebKitURISchemeRequest* request, gpointer self) {
    const auto* scheme = static_cast<AssetScheme*>(self);
    if (webkit_uri_scheme_request_get_web_view(request) != scheme->m_web_view || !scheme->m_scope) {
        finish_with_status(request, 403);
        return;
    }
    const auto admission = admit_asset_request(webkit_uri_scheme_request_get_uri(request), *scheme->m_scope);
    if (const auto* refusal = std::get_if<AssetRefusal>(&admission)) {
        finish_with_status(request, *refusal == AssetRefusal::NotFound ? 404 : 403);
        return;
    }
    const auto& asset = std::get<AdmittedAsset>(admission);
    GObjectPtr<GFile> file(g_file_new_for_path(asset.path.c_str()));
    GObjectPtr<GFileInputStream> stream(g_file_read(file.get(), nullptr, nullptr));
    if (!stream) {
        finish_with_status(request, 404);
        return;
    }
    // The size of the file as opened, which a change since the admission cannot contradict.
    GObjectPtr<GFileInfo> info(
        g_file_input_stream_query_info(stream.get(), G_FILE_ATTRIBUTE_STANDARD_SIZE, nullptr, nullptr));
    const auto size = info ? static_cast<std::uintmax_t>(g_file_info_get_size(info.get())) : asset.size;
    finish_with_stream(request, G_INPUT_STREAM(stream.get()), size, page_asset_content_type(asset.path.native()));
}

}  // namespace lumacrest
