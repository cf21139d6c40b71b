/*
 * Decodes the stored ratio list by parsing, then checking the shape; a list that passes both steps
 * is returned as read.
 */
#include "workspace/records/app_settings.h"

namespace lumacrest {

std::vector<std::string> StoredRatiosCodec::from_stored(std::string_view text) {
    const auto parsed = parse_strict_json(text);
    if (!parsed) return {std::string(kDefaultAspectRatio)};
    auto list = read_json_string_list(*parsed);
    if (!list) return {std::string(kDefaultAspectRatio)};
    return std::move(*list);
}

}  // namespace lumacrest
