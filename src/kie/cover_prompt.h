#pragma once

// The English instruction that goes to the image model with the reference images: reference image
// 1 is a layout and typography template only, the background is invented anew for the card's
// topic, the presenter (or the persona photo) goes into it, the icons are replaced (by the card's
// product logos when it has some) and the titles are rendered in the template's typography, or no
// text at all for a text-free base image. Pure functions, safe on any thread.

#include "workspace/records/generator_card_params.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lumacrest {

// One product logo among the reference images of a task.
struct LogoImageRef {
    // The product logo's name as stored; none for a logo image the user attached by path.
    std::optional<std::string> name;
    // The 1-based position of its image among the reference images sent with the task.
    std::uint64_t index = 0;
    bool operator==(const LogoImageRef&) const = default;
};

// The longest title and the longest extra direction that enter the prompt, in code points.
inline constexpr std::size_t kPromptTitleMaxChars = 160;
inline constexpr std::size_t kPromptExtraMaxChars = 500;

// How the model `model_id` (compared byte for byte) names reference image n.
std::string format_image_ref(std::string_view model_id, std::uint64_t n);

// A user's text made fit for the prompt: trimmed of Unicode white space, each line feed, carriage
// return and tab made one space, each ASCII quotation mark made U+201C, then cut to its first
// `max_chars` code points (the cut may leave a trailing space).
std::string sanitize_prompt_text(std::string_view text, std::size_t max_chars);

// The cover prompt for one output. `persona_included` says that the persona photo is reference
// image 2; `logo_refs` are the logo images among the references, in reference order.
std::string compile_cover_prompt(std::string_view workflow_id, std::string_view model_id,
                                 const GeneratorCardParams& params, std::string_view aspect_ratio,
                                 bool persona_included, std::span<const LogoImageRef> logo_refs);

}  // namespace lumacrest
