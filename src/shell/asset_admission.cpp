/*
 * Decides whether an asset address may be read and which file it stands for. The address is cut
 * and decoded to a path, the path is resolved on disk, and only the resolved path is compared with
 * the roots. The roots go through the same resolving step, so both sides of the comparison have
 * one form. An admitted asset carries the resolved path, not the one asked for.
 */
#include "shell/asset_admission.h"

#include <glib.h>

#include <algorithm>
#include <system_error>

namespace lumacrest {

namespace {

// Resolves symbolic links and "..", which works only for a path that exists; the error code form
// turns a missing file into none instead of an exception.
std::optional<std::filesystem::path> canonical_or_none(const std::filesystem::path& path) {
    std::error_code ec;
    auto canonical = std::filesystem::canonical(path, ec);
    if (ec) return std::nullopt;
    return canonical;
}

// The decoded bytes of a percent-encoded text; none for a bad escape or an encoded NUL.
std::optional<std::string> percent_decoded(std::string_view encoded) {
    GBytes* bytes = g_uri_unescape_bytes(encoded.data(), static_cast<gssize>(encoded.size()), nullptr, nullptr);
    if (!bytes) return std::nullopt;
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    std::string decoded(data ? data : "", size);
    g_bytes_unref(bytes);
    // A NUL would end the path early in C calls, so the name checked and the name opened could
    // differ.
    if (decoded.find('\0') != std::string::npos) return std::nullopt;
    return decoded;
}

}  // namespace

AssetScope::AssetScope(const std::filesystem::path& data_root,
                       const std::optional<std::filesystem::path>& resource_root) {
    if (auto root = canonical_or_none(data_root)) m_roots.push_back(*root);
    if (resource_root)
        if (auto root = canonical_or_none(*resource_root)) m_roots.push_back(*root);
}

bool AssetScope::contains(const std::filesystem::path& canonical) const {
    return std::ranges::any_of(m_roots, [&](const std::filesystem::path& root) {
        // For root /data/lib and file /data/library/a.png the walk stops at "lib" against
        // "library" with the root not used up, so the file is outside. The root itself is refused
        // too, since nothing of the path is left.
        auto [root_end, path_end] = std::ranges::mismatch(root, canonical);
        return root_end == root.end() && path_end != canonical.end();
    });
}

std::optional<std::filesystem::path> asset_request_path(std::string_view uri) {
    if (!uri.starts_with(kAssetOrigin)) return std::nullopt;
    auto encoded = uri.substr(kAssetOrigin.size());
    // Cut before decoding, so a "?" or "#" in a file name survives when written as %3F or %23.
    encoded = encoded.substr(0, encoded.find_first_of("?#"));
    auto decoded = percent_decoded(encoded);
    if (!decoded || !decoded->starts_with('/')) return std::nullopt;
    return std::filesystem::path(*decoded);
}

std::variant<AdmittedAsset, AssetRefusal> admit_asset_request(std::string_view uri, const AssetScope& scope) {
    const auto path = asset_request_path(uri);
    if (!path) return AssetRefusal::NotFound;
    const auto canonical = canonical_or_none(*path);
    if (!canonical) return AssetRefusal::NotFound;
    if (!scope.contains(*canonical)) return AssetRefusal::Forbidden;
    std::error_code ec;
    const auto status = std::filesystem::status(*canonical, ec);
    if (ec || !std::filesystem::is_regular_file(status)) return AssetRefusal::Forbidden;
    const auto size = std::filesystem::file_size(*canonical, ec);
    if (ec) return AssetRefusal::NotFound;
    return AdmittedAsset{*canonical, size};
}

}  // namespace lumacrest
