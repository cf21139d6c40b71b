/*
 * Reads the query of an asset address strictly: no query is a valid request without a size, and
 * anything but one listed size gives none.
 */
#include "shell/asset_query.h"

#include <algorithm>
#include <charconv>

namespace lumacrest {

namespace {

constexpr std::string_view kSideParameter = "side=";

}  // namespace

std::optional<AssetQuery> asset_request_query(std::string_view uri) {
    const auto end = uri.find('#');
    // A "?" behind the "#" belongs to the fragment and does not start a query.
    const auto question = uri.substr(0, end).find('?');
    if (question == std::string_view::npos) return AssetQuery{};
    const std::string_view query = uri.substr(question + 1, end == std::string_view::npos ? end : end - question - 1);
    if (!query.starts_with(kSideParameter)) return std::nullopt;
    const std::string_view digits = query.substr(kSideParameter.size());
    std::uint32_t side = 0;
    const auto [last, error] = std::from_chars(digits.data(), digits.data() + digits.size(), side);
    // The number must use up the whole text: "512&x=1" parses as 512 but stops at "&" and is
    // refused.
    if (error != std::errc{} || last != digits.data() + digits.size()) return std::nullopt;
    if (std::ranges::find(kAssetLongSides, side) == kAssetLongSides.end()) return std::nullopt;
    return AssetQuery{side};
}

}  // namespace lumacrest
