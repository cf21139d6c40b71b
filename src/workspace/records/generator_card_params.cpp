/*
 * Rebuilds card parameters from stored text and derives a display title from parameters.
 */
#include "workspace/records/generator_card_params.h"

#include "util/text.h"

namespace lumacrest {

GeneratorCardParams GeneratorCardParams::from_stored_or_default(std::string_view text) {
    return read_record_text<GeneratorCardParams>(text).value_or(GeneratorCardParams{});
}

std::string compute_title_snapshot(const GeneratorCardParams& params) {
    if (params.is_clean_base()) {
        if (params.ref_template_title && !is_blank(*params.ref_template_title))
            return *params.ref_template_title + "_无字底图";
        return "无字纯净封面底图";
    }
    // Trimming makes "  Sale  " into "Sale"; a title of whitespace alone becomes empty and falls
    // through to the template title.
    const auto main = trim_unicode_whitespace(params.main_title);
    if (!main.empty()) return std::string(main);
    if (params.ref_template_title) return *params.ref_template_title;
    return "Lumacrest封面";
}

}  // namespace lumacrest
