#pragma once

// Which local files the page may load through the asset scheme: regular files whose real location
// lies inside the data root or the resource root. Everything the page shows of the user's own
// files has been copied into the data root first, so nothing else needs to be reachable.

#include <filesystem>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

namespace lumacrest {

inline constexpr std::string_view kAssetOrigin = "asset://localhost/";

// The roots, each in canonical form; a root that does not resolve admits nothing.
class AssetScope {
public:
    AssetScope(const std::filesystem::path& data_root, const std::optional<std::filesystem::path>& resource_root);
    // Component-wise containment of a canonical path.
    bool contains(const std::filesystem::path& canonical) const;

private:
    std::vector<std::filesystem::path> m_roots;
};

struct AdmittedAsset {
    std::filesystem::path path;  // canonical
    std::uintmax_t size = 0;
};

enum class AssetRefusal {
    NotFound,   // no such file, or an address that names none
    Forbidden,  // outside the roots, or not a regular file
};

// `uri` is the whole address, "asset://localhost/" followed by the percent-encoded absolute path.
std::variant<AdmittedAsset, AssetRefusal> admit_asset_request(std::string_view uri, const AssetScope& scope);

// The path an address names, before any look at the disk; none for an address of another origin,
// a relative path, a bad escape or an encoded NUL.
std::optional<std::filesystem::path> asset_request_path(std::string_view uri);

}  // namespace lumacrest
