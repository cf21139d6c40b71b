/*
 * Decides whether a portrait goes with a task and numbers the logo images after those that precede
 * them.
 */
#include "kie/reference_images.h"

#include "util/text.h"

namespace lumacrest {

bool is_persona_included(bool requires_persona, const GeneratorCardParams& params) {
    return requires_persona && params.persona_image_path && !is_blank(*params.persona_image_path);
}

std::size_t images_before_logos(bool persona_included) { return persona_included ? 2 : 1; }

std::vector<LogoImageRef> number_logo_images(std::span<const LogoInput> logos, std::size_t images_before_logos) {
    std::vector<LogoImageRef> refs;
    refs.reserve(logos.size());
    std::uint64_t index = images_before_logos;
    // Incremented before use: with a portrait the count starts at 2, so the first logo is 3.
    for (const auto& logo : logos) refs.push_back({logo.name, ++index});
    return refs;
}

}  // namespace lumacrest
