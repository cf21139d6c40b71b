#pragma once

// The numbering of a task's reference images: the reference cover is image 1, the portrait image
// 2 when it goes with the task, and the logo images follow in their order. The dispatch's prompt
// snapshot and each job's own prompt number them by the same rule.

#include "kie/cover_prompt.h"
#include "kie/logo_matching.h"
#include "workspace/records/generator_card_params.h"

#include <cstddef>
#include <span>
#include <vector>

namespace lumacrest {

// The workflow asks for a portrait and the parameters name one that is not blank.
bool is_persona_included(bool requires_persona, const GeneratorCardParams& params);

// The images that come before the logos: the reference cover, and the portrait when it is included.
std::size_t images_before_logos(bool persona_included);

// One reference per logo input, in order, numbered from images_before_logos + 1.
std::vector<LogoImageRef> number_logo_images(std::span<const LogoInput> logos, std::size_t images_before_logos);

}  // namespace lumacrest
