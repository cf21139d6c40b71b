#pragma once

#include "util/record_fields.h"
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
    std::string subject_pop_fx = std::string(kKeepOriginalPopFx);
    bool replace_bg_enabled = false;
    std::string replace_bg_mode = "image";
    std::optional<std::string> bg_image_path;
    std::string bg_prompt_text;
    std::string model_id = std::string(kDefaultModelId);
    std::string quality_tier = std::string(kDefaultQualityTier);
    std::vector<std::string> aspect_ratios = {std::string(kDefaultAspectRatio)};

    // Stored text that does not parse falls back to the defaults.
    static GeneratorCardParams from_stored_or_default(std::string_view text);

    bool is_clean_base() const { return title_mode == "clean_base"; }
    bool operator==(const GeneratorCardParams&) const = default;
};

// Every key may be absent on input and keeps its default; nothing is trimmed or normalised.
template <>
struct RecordFields<GeneratorCardParams> {
    using P = GeneratorCardParams;
    static constexpr std::string_view name = "GeneratorCardParams";
    static constexpr std::tuple fields{
        optional_field("refImageSource", &P::ref_image_source),
        optional_field("refTemplateTitle", &P::ref_template_title),
        optional_field("personaImagePath", &P::persona_image_path),
        optional_field("faceMode", &P::face_mode),
        optional_field("titleMode", &P::title_mode),
        optional_field("mainTitle", &P::main_title),
        optional_field("subTitle", &P::sub_title),
        optional_field("extraPrompt", &P::extra_prompt),
        optional_field("customLogoPaths", &P::custom_logo_paths),
        optional_field("excludedAutoLogoIds", &P::excluded_auto_logo_ids),
        optional_field("selectedLogoIds", &P::selected_logo_ids),
        optional_field("titleStyle", &P::title_style),
        optional_field("subjectPopFx", &P::subject_pop_fx),
        optional_field("replaceBgEnabled", &P::replace_bg_enabled),
        optional_field("replaceBgMode", &P::replace_bg_mode),
        optional_field("bgImagePath", &P::bg_image_path),
        optional_field("bgPromptText", &P::bg_prompt_text),
        optional_field("modelId", &P::model_id),
        optional_field("qualityTier", &P::quality_tier),
        optional_field("aspectRatios", &P::aspect_ratios),
    };
};

// Parameters nested in a card or a batch; stored as JSON text, where unreadable text gives the defaults.
template <>
struct DefaultCodec<GeneratorCardParams> {
    static void write(JsonWriter& out, const GeneratorCardParams& v) { write_record(out, v); }
    static JsonResult<GeneratorCardParams> from_json(const Json& v) { return read_record<GeneratorCardParams>(v); }
    template <typename Row>
    static Result<GeneratorCardParams> from_column(const Row& row, int column) {
        return GeneratorCardParams::from_stored_or_default(TRY(row.text_strict(column)));
    }
};

// The display title of what a dispatch of these parameters produces.
std::string compute_title_snapshot(const GeneratorCardParams& params);

}  // namespace lumacrest
