#pragma once

// What the query of an asset address asks for: the file itself (no query), or a smaller copy
// whose long side is one of a few fixed sizes ("?side=512"). The page shows covers far smaller
// than they are stored and asks for a copy of about the size it draws them at.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace lumacrest {

inline constexpr std::array<std::uint32_t, 4> kAssetLongSides = {256, 512, 1024, 2048};

struct AssetQuery {
    std::optional<std::uint32_t> long_side;  // none: the file itself
};

// None for any other query: another name, more than one parameter, or a size not in the list.
// Only the part between "?" and "#" is read; the path part is admission's alone.
std::optional<AssetQuery> asset_request_query(std::string_view uri);

}  // namespace lumacrest
