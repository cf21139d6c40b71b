/*
 * Answers asset requests in a fixed order: the asking view and the scope, then admission of the
 * path, then the query. A plain address is streamed from disk, while a sized one goes to the
 * scaled-image store and is answered from its callback. Each path through the code finishes the
 * request with a status, a stream or bytes.
 */
#include "shell/asset_scheme.h"

#include "delivery/scaled_image.h"
#include "shell/asset_query.h"
#include "shell/glib_handles.h"
#include "shell/page_assets.h"
#include "shell/scheme_responses.h"

#include <gio/gio.h>

#include <algorithm>
#include <thread>

namespace lumacrest {

namespace {

// Enough for a few hundred covers at the size a canvas shows them.
constexpr std::size_t kScaledCacheBytes = 64u << 20;
// Each worker holds one decoded cover at a time.
constexpr unsigned kMostScalingWorkers = 4;

// The hardware count may be 0 when unknown, and the lower bound still gives one worker. 6 threads
// give 3 workers, 16 give 8 and are cut to 4.
int scaling_workers() {
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency() / 2, 1u, kMostScalingWorkers));
}

void serve_whole_file(WebKitURISchemeRequest* request, const std::filesystem::path& path, std::uintmax_t known_size) {
    GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
    GObjectPtr<GFileInputStream> stream(g_file_read(file.get(), nullptr, nullptr));
    if (!stream) {
        finish_with_status(request, 404);
        return;
    }
    // The size of the file as opened, which a change since the admission cannot contradict.
    GObjectPtr<GFileInfo> info(
        g_file_input_stream_query_info(stream.get(), G_FILE_ATTRIBUTE_STANDARD_SIZE, nullptr, nullptr));
    // The admitted size is used only if the open stream cannot be queried.
    const auto size = info ? static_cast<std::uintmax_t>(g_file_info_get_size(info.get())) : known_size;
    finish_with_stream(request, G_INPUT_STREAM(stream.get()), size, page_asset_content_type(path.native()));
}

}  // namespace

AssetScheme::AssetScheme(WebKitWebContext* context, RunOnMain run_on_main)
    : m_scaled(std::move(run_on_main), kScaledCacheBytes, scaling_workers()) {
    // The context keeps the bare `this` pointer, so this object must stay alive as long as
    // requests can arrive.
    webkit_web_context_register_uri_scheme(context, kAssetScheme, on_request, this, nullptr);
    // The secure page may show its images without a mixed-content downgrade.
    webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context),
                                                          kAssetScheme);
}

void AssetScheme::on_request(WebKitURISchemeRequest* request, gpointer self) {
    auto* scheme = static_cast<AssetScheme*>(self);
    // Both members start empty, so requests are refused with 403 until the view and the scope have
    // been set.
    if (webkit_uri_scheme_request_get_web_view(request) != scheme->m_web_view || !scheme->m_scope) {
        finish_with_status(request, 403);
        return;
    }
    const std::string_view uri = webkit_uri_scheme_request_get_uri(request);
    // The path decides what may be read, whatever the query asks.
    const auto admission = admit_asset_request(uri, *scheme->m_scope);
    if (const auto* refusal = std::get_if<AssetRefusal>(&admission)) {
        finish_with_status(request, *refusal == AssetRefusal::NotFound ? 404 : 403);
        return;
    }
    const auto& asset = std::get<AdmittedAsset>(admission);
    const auto query = asset_request_query(uri);
    // An admitted file with an unusable query is a bad request; a refused path has already been
    // answered, whatever its query says.
    if (!query) {
        finish_with_status(request, 400);
        return;
    }
    if (query->long_side)
        scheme->serve_scaled(request, asset, *query->long_side);
    else
        serve_whole_file(request, asset.path, asset.size);
}

void AssetScheme::serve_scaled(WebKitURISchemeRequest* request, const AdmittedAsset& asset, std::uint32_t long_side) {
    std::error_code ec;
    // The write time becomes part of the key, so a file changed in place gets a new key even if
    // its size is the same.
    const auto modified = std::filesystem::last_write_time(asset.path, ec);
    if (ec) {
        finish_with_status(request, 404);
        return;
    }
    // The answer may come after on_request has returned, so the request gets a reference of its
    // own. The shared pointer lets the callback be copied and drops that reference with the last
    // copy.
    std::shared_ptr<WebKitURISchemeRequest> pending(static_cast<WebKitURISchemeRequest*>(g_object_ref(request)),
                                                    GObjectUnref{});
    const ScaledAssetKey key{asset.path, asset.size, modified, long_side};
    m_scaled.request(key, [pending, key](const std::optional<ScaledAsset>& made) {
        if (!made) {
            finish_with_status(pending.get(), 404);
        } else if (made->whole_file) {
            // The store can answer that the original serves for this size; it is then streamed as
            // for a plain address.
            serve_whole_file(pending.get(), key.path, key.size);
        } else {
            finish_with_bytes(pending.get(), 200, kScaledImageContentType, made->bytes);
        }
    });
}

}  // namespace lumacrest
