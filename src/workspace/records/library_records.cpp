/*
 * Decodes stored logo keywords by parsing, then checking the shape; failing either step gives an
 * empty list.
 */
#include "workspace/records/library_records.h"

namespace lumacrest {

std::vector<std::string> ProductLogoRecord::keywords_from_stored(std::string_view text) {
    const auto parsed = parse_strict_json(text);
    if (!parsed) return {};
    return read_json_string_list(*parsed).value_or(std::vector<std::string>{});
}

}  // namespace lumacrest
