/*
 * Decides whether a generator card may be dispatched and settles the values the batch will use.
 * The workflow is looked up first, since its definition tells whether a persona image is needed;
 * images, title, ratios, model and resolution follow. Each helper returns at its first failure,
 * which ends the whole check.
 */
#include "kie/input_validation.h"

#include "util/text.h"
#include "workspace/vocabulary.h"

#include <algorithm>
#include <array>

namespace lumacrest {

namespace {

// Compared as exact text: "3:4" passes, while "3:4 " with a trailing space is refused.
constexpr std::array<std::string_view, 4> kSupportedRatios{"3:4", "4:3", "16:9", "9:16"};

// Returns the bare error, which converts to a Result of whatever value type the calling helper
// has.
std::unexpected<StudioError> refuse(std::string message) { return fail(StudioError::validation(std::move(message))); }

// Holds references only, so it must not outlive the store or the root path it was made from.
struct PathCheck {
    const WorkspaceStore& store;
    const std::filesystem::path& builtin_root;

    Result<void> operator()(std::string_view path) const {
        // The value from the guard is dropped; only its success or its error matters here.
        TRY(store.verify_managed_asset_path(path, builtin_root));
        return {};
    }
};

Result<void> check_images(const WorkflowDefinition& workflow, const GeneratorCardParams& params,
                          const PathCheck& check) {
    if (is_blank(params.ref_image_source)) return refuse("请先选择一张精选封面模板或上传参考图");
    TRY(check(params.ref_image_source));
    if (workflow.requires_persona) {
        if (!params.persona_image_path || is_blank(*params.persona_image_path))
            return refuse("请先选择或上传你的「出镜人像」照片");
        TRY(check(trim_unicode_whitespace(*params.persona_image_path)));
    }
    for (const auto& logo : params.custom_logo_paths) {
        // An empty logo slot counts as no logo and is not an error.
        if (is_blank(logo)) continue;
        TRY(check(trim_unicode_whitespace(logo)));
    }
    return {};
}

Result<void> check_title_and_ratios(const GeneratorCardParams& params) {
    // A title is required only when the card is not a clean base.
    if (!params.is_clean_base() && is_blank(params.main_title))
        return refuse("请填写主标题文字，或切换为「仅擦除旧字输出无字底图」模式");
    if (params.aspect_ratios.empty()) return refuse("请至少勾选 1 个目标封面比例");
    // One unsupported ratio refuses the whole card, but a repeated one passes.
    for (const auto& ratio : params.aspect_ratios)
        if (std::ranges::find(kSupportedRatios, ratio) == kSupportedRatios.end())
            return refuse("不支持的画幅比例：" + ratio);
    return {};
}

Result<std::string> check_model_and_tier(const EngineCatalogs& catalogs, const GeneratorCardParams& params) {
    const std::string_view trimmed = trim_unicode_whitespace(params.model_id);
    // A blank id becomes the default model, which must still be in the catalog. The id is returned
    // because it can differ from the card's text.
    const std::string model_id(trimmed.empty() ? kDefaultModelId : trimmed);
    const auto model = catalogs.models.find(model_id);
    if (model == catalogs.models.end()) return refuse("不支持或未注册的生图模型：" + model_id);
    const auto& options = model->second.resolutions;
    // The search compares each option's `resolution` member, so a model without options refuses
    // every tier.
    if (std::ranges::find(options, params.quality_tier, &ModelResolutionOption::resolution) == options.end())
        return refuse("模型 " + model_id + " 不支持清晰度档位 " + params.quality_tier +
                      "，请切换该模型支持的清晰度档位");
    return model_id;
}

}  // namespace

Result<ValidatedInputs> validate_generation_inputs(const EngineCatalogs& catalogs, const WorkspaceStore& store,
                                                   const std::filesystem::path& builtin_root,
                                                   std::string_view workflow_id, const GeneratorCardParams& params) {
    const auto workflow = catalogs.workflows.find(std::string(workflow_id));
    if (workflow == catalogs.workflows.end()) return refuse("未知的工作流 ID：" + std::string(workflow_id));
    TRY(check_images(workflow->second, params, PathCheck{store, builtin_root}));
    TRY(check_title_and_ratios(params));
    std::string model_id = TRY(check_model_and_tier(catalogs, params));
    // The workflow is copied, so the result does not depend on the catalogs afterwards.
    return ValidatedInputs{std::move(model_id), workflow->second, params.quality_tier};
}

}  // namespace lumacrest
