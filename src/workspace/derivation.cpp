/*
 * Builds generator card parameters by copying: one function re-points a snapshot, the other starts
 * from defaults, and both end in the same reset of effects.
 */
#include "workspace/derivation.h"

#include "workspace/vocabulary.h"

namespace lumacrest {

namespace {

void reset_effects(GeneratorCardParams& params) {
    params.subject_pop_fx = kKeepOriginalPopFx;
    params.replace_bg_enabled = false;
}

}  // namespace

GeneratorCardParams params_derived_from_result(GeneratorCardParams snapshot, const ResultCard& card) {
    // A result without a file gives an empty reference, not a failure.
    snapshot.ref_image_source = card.local_file_path.value_or(std::string());
    snapshot.ref_template_title = std::string(kDerivedFromResultTitle);
    snapshot.aspect_ratios = {card.aspect_ratio};
    reset_effects(snapshot);
    return snapshot;
}

GeneratorCardParams params_derived_from_image(const CanvasImageCard& card, const AppSettings& settings) {
    GeneratorCardParams params;
    params.ref_image_source = card.local_file_path;
    params.ref_template_title = card.title;
    // Both tests are needed: a customized flag with an empty list falls back to the picture's
    // ratio, so the list is never empty.
    const bool chosen = settings.has_customized_ratios && !settings.preferred_ratios.empty();
    params.aspect_ratios = chosen ? settings.preferred_ratios : std::vector<std::string>{card.aspect_ratio};
    reset_effects(params);
    return params;
}

}  // namespace lumacrest
