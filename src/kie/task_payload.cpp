/*
 * Builds the JSON document that asks for a generation task, for a fixed table of models. The model
 * id selects a ModelFamily, which tells which members `input` needs and under which names; the
 * builder then fills them in from its arguments and the family's constants. An unknown id or a
 * tier the family cannot express ends in a validation error instead of a document. A new model
 * needs a row in the table, and a new family only when none has its shape.
 */
#include "kie/task_payload.h"

#include "util/text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <variant>

namespace lumacrest {

namespace {

using nlohmann::json;

// How a family sends the resolution tier.
enum class ResolutionForm {
    AsResolution,           // `resolution`, unchanged
    AsLowerCaseResolution,  // `resolution`, lower-cased in ASCII
    AsSize,                 // `size`, unchanged
    AsQuality,              // `quality`: "basic" for 2K, "high" for 4K; no other tier
    NotSent,
};

struct FixedMember {
    std::string_view key;
    // The alternative held decides the JSON type sent: "png" goes out as a text, a count as a
    // number, false as a boolean.
    std::variant<std::string_view, std::int64_t, bool> value;
};

// Views and span own nothing; they must refer to literals and to arrays that live as long as the
// program.
struct ModelFamily {
    std::string_view image_list_key;
    ResolutionForm resolution;
    std::span<const FixedMember> fixed;
    // The id the service expects for every model of the family; empty: the id as given.
    std::string_view sent_model = {};
};

constexpr std::array<FixedMember, 2> kGptImageFixed{{{"output_format", "png"}, {"background", "auto"}}};
constexpr std::array<FixedMember, 1> kPngFixed{{{"output_format", "png"}}};
constexpr std::array<FixedMember, 2> kKlingFixed{{{"mode", "default"}, {"count", std::int64_t{1}}}};
constexpr std::array<FixedMember, 2> kFlux3Fixed{{{"output_format", "png"}, {"num_images", std::int64_t{1}}}};
constexpr std::array<FixedMember, 1> kFlux2Fixed{{{"nsfw_checker", false}}};

constexpr ModelFamily kGptImage{"input_urls", ResolutionForm::AsResolution, kGptImageFixed};
constexpr ModelFamily kNanoBanana{"image_input", ResolutionForm::AsResolution, kPngFixed};
constexpr ModelFamily kSeedream5Sized{"image_urls", ResolutionForm::AsSize, kPngFixed};
constexpr ModelFamily kSeedream5Unsized{"image_urls", ResolutionForm::NotSent, kPngFixed};
// Reached by two ids, one with a dot and one with a dash; both are sent with the dot.
constexpr ModelFamily kSeedream45{"image_urls", ResolutionForm::AsQuality, {}, "seedream/4.5-edit"};
constexpr ModelFamily kKling{"image_urls", ResolutionForm::AsLowerCaseResolution, kKlingFixed};
constexpr ModelFamily kMinimax{"image_urls", ResolutionForm::AsResolution, kPngFixed};
constexpr ModelFamily kFlux3{"image_urls", ResolutionForm::AsResolution, kFlux3Fixed};
constexpr ModelFamily kFlux2{"input_urls", ResolutionForm::AsResolution, kFlux2Fixed};

struct KnownModel {
    std::string_view id;
    const ModelFamily* family;
};

// The size must equal the number of rows. A spare slot would hold an empty id and a null family,
// which an empty model id would find and the builder would dereference.
constexpr std::array<KnownModel, 17> kKnownModels{{
    {"gpt-image-2-6/sunburst-image-to-image", &kGptImage},
    {"gpt-image-2-6/flare-image-to-image", &kGptImage},
    {"gpt-image-2-image-to-image", &kGptImage},
    {"gpt-image/1.5-image-to-image", &kGptImage},
    {"nano-banana-pro", &kNanoBanana},
    {"nano-banana-2-1", &kNanoBanana},
    {"nano-banana-2", &kNanoBanana},
    {"seedream/5-5-image-to-image", &kSeedream5Sized},
    {"seedream/5-flash-image-to-image", &kSeedream5Sized},
    {"seedream/5-pro-image-to-image", &kSeedream5Unsized},
    {"seedream/5-lite-image-to-image", &kSeedream5Unsized},
    {"seedream/4.5-edit", &kSeedream45},
    {"seedream/4-5-edit", &kSeedream45},
    {"kling-4-0/image", &kKling},
    {"minimax-h3/image-edit", &kMinimax},
    {"flux-3/klein-edit-image", &kFlux3},
    {"flux-2/pro-image-to-image", &kFlux2},
}};

std::unexpected<StudioError> refuse(std::string message) { return fail(StudioError::validation(std::move(message))); }

Result<const ModelFamily*> family_of(std::string_view model_id) {
    // Tested before the table so that such an id gets advice on which models to use instead of the
    // general refusal.
    if (model_id.find("economy") != std::string_view::npos)
        return refuse("gpt-image-2-6/economy 不支持小红书 3:4 比例，请使用 sunburst 或 flare 模型");
    // The whole id must match, with case.
    const auto known = std::ranges::find(kKnownModels, model_id, &KnownModel::id);
    if (known == kKnownModels.end()) return refuse("不支持或尚未适配的 Kie 模型标识：" + std::string(model_id));
    return known->family;
}

// Only AsQuality can refuse a tier. For "2K" the forms give `resolution` "2K", `resolution` "2k",
// `size` "2K" or `quality` "basic"; NotSent ignores the tier, whatever it is.
Result<void> put_resolution(json& input, ResolutionForm form, std::string_view model_id, std::string_view resolution) {
    switch (form) {
    case ResolutionForm::AsResolution: input["resolution"] = resolution; break;
    case ResolutionForm::AsLowerCaseResolution: input["resolution"] = ascii_lowercase(resolution); break;
    case ResolutionForm::AsSize: input["size"] = resolution; break;
    case ResolutionForm::NotSent: break;
    case ResolutionForm::AsQuality:
        if (resolution == "2K")
            input["quality"] = "basic";
        else if (resolution == "4K")
            input["quality"] = "high";
        else
            return refuse("模型 " + std::string(model_id) + " 仅支持 2K (basic) 或 4K (high) 档位，不支持 " +
                          std::string(resolution));
        break;
    }
    return {};
}

// Assignment replaces a member of the same name, so a fixed value wins over one set earlier.
void put_fixed(json& input, std::span<const FixedMember> fixed) {
    for (const auto& member : fixed)
        std::visit([&](const auto& value) { input[std::string(member.key)] = value; }, member.value);
}

}  // namespace

Result<nlohmann::json> build_create_task_payload(std::string_view model_id, std::string_view prompt,
                                                 std::span<const std::string> image_urls, std::string_view aspect_ratio,
                                                 std::string_view resolution) {
    // The family has static storage, so the reference stays valid; a refused id has already left
    // through TRY.
    const ModelFamily& family = *TRY(family_of(model_id));
    json input = json::object();
    TRY(put_resolution(input, family.resolution, model_id, resolution));
    input["prompt"] = prompt;
    json images = json::array();
    // The order of the images is kept, and no images give an empty array, not a missing member.
    for (const auto& url : image_urls) images.push_back(url);
    input[std::string(family.image_list_key)] = std::move(images);
    input["aspect_ratio"] = aspect_ratio;
    put_fixed(input, family.fixed);
    json document = json::object();
    // For "seedream/4-5-edit" this sends "seedream/4.5-edit"; families without a `sent_model` send
    // the id as given.
    document["model"] = family.sent_model.empty() ? model_id : family.sent_model;
    document["input"] = std::move(input);
    return document;
}

}  // namespace lumacrest
