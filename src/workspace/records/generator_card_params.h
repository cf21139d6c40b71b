#pragma once

#include "util/json.h"
#include "workspace/vocabulary.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumacrest {

// The inputs of one generator card. Lenient on input: every key may be absent and takes the
// default below. Nothing is trimmed or normalised on read or write.
struct GeneratorCardParams {
    std::string ref_image_source;
    std::optional<std::string> ref_template_title;
    std::optional<std::string> persona_image_path;
    std::string face_mode = "keep_pose_swap_face";
    std::string title_mode = "ai_headline";
    std::string main_title;
    std::string sub_title;
    std::string extra_prompt;
    std::vector<std::string> custom_logo_paths;
    std::vector<std::string> excluded_auto_logo_ids;
    std::vector<std::string> selected_logo_ids;
    std::string title_style = "follow_template";
    std::string subject_pop_fx = "keep_original";
    bool replace_bg_enabled = false;
    std::string replace_bg_mode = "image";
    std::optional<std::string> bg_image_path;
    std::string bg_prompt_text;
    std::string model_id = std::string(kDefaultModelId);
    std::string quality_tier = std::string(kDefaultQualityTier);
    std::vector<std::string> aspect_ratios = {std::string(kDefaultAspectRatio)};

    // All twenty keys in declaration order.
    OrderedJson to_json() const;
    std::string to_json_text() const;
    // An object read by key or an array read by position.
    static JsonResult<GeneratorCardParams> from_json(const Json& value);
    static JsonResult<GeneratorCardParams> from_json_text(std::string_view text);
    // Stored text that does not parse falls back to the defaults.
    static GeneratorCardParams from_stored_or_default(std::string_view text);

    bool is_clean_base() const { return title_mode == "clean_base"; }
    bool operator==(const GeneratorCardParams&) const = default;
};

// The display title of what a dispatch of these parameters produces.
std::string compute_title_snapshot(const GeneratorCardParams& params);

}  // namespace lumacrest
