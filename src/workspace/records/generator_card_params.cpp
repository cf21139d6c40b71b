#include "workspace/records/generator_card_params.h"

#include "error/result.h"
#include "util/text.h"

namespace lumacrest {

namespace {

constexpr std::size_t kParamCount = 20;

// Overwrites `member` only when the field is present, so an absent key keeps its default.
template <typename T, typename Reader>
JsonResult<void> read_if_present(const JsonRecord& record, std::size_t index, std::string_view key, Reader read,
                                 T& member) {
    const Json* v = record.get(index, key);
    if (!v) return {};
    member = TRY(read(*v));
    return {};
}

}  // namespace

OrderedJson GeneratorCardParams::to_json() const {
    OrderedJson j;
    j["refImageSource"] = ref_image_source;
    j["refTemplateTitle"] = optional_text_json(ref_template_title);
    j["personaImagePath"] = optional_text_json(persona_image_path);
    j["faceMode"] = face_mode;
    j["titleMode"] = title_mode;
    j["mainTitle"] = main_title;
    j["subTitle"] = sub_title;
    j["extraPrompt"] = extra_prompt;
    j["customLogoPaths"] = custom_logo_paths;
    j["excludedAutoLogoIds"] = excluded_auto_logo_ids;
    j["selectedLogoIds"] = selected_logo_ids;
    j["titleStyle"] = title_style;
    j["subjectPopFx"] = subject_pop_fx;
    j["replaceBgEnabled"] = replace_bg_enabled;
    j["replaceBgMode"] = replace_bg_mode;
    j["bgImagePath"] = optional_text_json(bg_image_path);
    j["bgPromptText"] = bg_prompt_text;
    j["modelId"] = model_id;
    j["qualityTier"] = quality_tier;
    j["aspectRatios"] = aspect_ratios;
    return j;
}

std::string GeneratorCardParams::to_json_text() const { return json_dump(to_json()); }

JsonResult<GeneratorCardParams> GeneratorCardParams::from_json(const Json& value) {
    const auto record = TRY(JsonRecord::from(value, "GeneratorCardParams", kParamCount));
    GeneratorCardParams p;
    TRY(read_if_present(record, 0, "refImageSource", read_json_string, p.ref_image_source));
    TRY(read_if_present(record, 1, "refTemplateTitle", read_json_optional_string, p.ref_template_title));
    TRY(read_if_present(record, 2, "personaImagePath", read_json_optional_string, p.persona_image_path));
    TRY(read_if_present(record, 3, "faceMode", read_json_string, p.face_mode));
    TRY(read_if_present(record, 4, "titleMode", read_json_string, p.title_mode));
    TRY(read_if_present(record, 5, "mainTitle", read_json_string, p.main_title));
    TRY(read_if_present(record, 6, "subTitle", read_json_string, p.sub_title));
    TRY(read_if_present(record, 7, "extraPrompt", read_json_string, p.extra_prompt));
    TRY(read_if_present(record, 8, "customLogoPaths", read_json_string_list, p.custom_logo_paths));
    TRY(read_if_present(record, 9, "excludedAutoLogoIds", read_json_string_list, p.excluded_auto_logo_ids));
    TRY(read_if_present(record, 10, "selectedLogoIds", read_json_string_list, p.selected_logo_ids));
    TRY(read_if_present(record, 11, "titleStyle", read_json_string, p.title_style));
    TRY(read_if_present(record, 12, "subjectPopFx", read_json_string, p.subject_pop_fx));
    TRY(read_if_present(record, 13, "replaceBgEnabled", read_json_bool, p.replace_bg_enabled));
    TRY(read_if_present(record, 14, "replaceBgMode", read_json_string, p.replace_bg_mode));
    TRY(read_if_present(record, 15, "bgImagePath", read_json_optional_string, p.bg_image_path));
    TRY(read_if_present(record, 16, "bgPromptText", read_json_string, p.bg_prompt_text));
    TRY(read_if_present(record, 17, "modelId", read_json_string, p.model_id));
    TRY(read_if_present(record, 18, "qualityTier", read_json_string, p.quality_tier));
    TRY(read_if_present(record, 19, "aspectRatios", read_json_string_list, p.aspect_ratios));
    return p;
}

JsonResult<GeneratorCardParams> GeneratorCardParams::from_json_text(std::string_view text) {
    const auto value = TRY(parse_strict_json(text));
    return from_json(value);
}

GeneratorCardParams GeneratorCardParams::from_stored_or_default(std::string_view text) {
    return from_json_text(text).value_or(GeneratorCardParams{});
}

std::string compute_title_snapshot(const GeneratorCardParams& params) {
    if (params.is_clean_base()) {
        if (params.ref_template_title && !is_blank(*params.ref_template_title))
            return *params.ref_template_title + "_无字底图";
        return "无字纯净封面底图";
    }
    const auto main = trim_unicode_whitespace(params.main_title);
    if (!main.empty()) return std::string(main);
    if (params.ref_template_title) return *params.ref_template_title;
    return "Lumacrest封面";
}

}  // namespace lumacrest
