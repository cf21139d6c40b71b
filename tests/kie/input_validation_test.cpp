/*
 * Runs validate_generation_inputs over table-driven cases, with a portrait and a logo written
 * under the data root and one image placed where the validator has to refuse it. A case starts
 * from a card that passes, changes what it is about and compares the answer. The first test pins
 * what a passing card returns, the second which error is answered, the third which unusual cards
 * still pass. Since the error cases compare full text, rewording a message or reordering the
 * checks shows up here.
 */
#include "kie/input_validation.h"

#include "support/image_fixtures.h"
#include "support/store_fixture.h"
#include "util/files.h"

#include <functional>

namespace lumacrest::test {
namespace {

namespace fs = std::filesystem;

const fs::path kResourceRoot = LUMACREST_RESOURCE_ROOT;
// The reference, portrait and logo checks answer with this same text, so a failure is told apart
// by the case name in the trace and not by the message.
constexpr std::string_view kBoundary = "安全边界拦截：仅允许访问应用受管图库目录内的图片资产";

class InputValidation : public StoreTest {
protected:
    // The base set-up has to come first, because root() and m_dir are used right after it to place
    // the images.
    void SetUp() override {
        StoreTest::SetUp();
        auto loaded = load_builtin_engine_catalogs();
        ASSERT_OK(loaded);
        catalogs = std::move(*loaded);
        portrait = (root() / "personas" / "me.png").string();
        logo = (root() / "logos" / "mine.png").string();
        ASSERT_OK(write_file_bytes(portrait, make_png(16, 16)));
        ASSERT_OK(write_file_bytes(logo, make_png(16, 16)));
        // The file really exists, so its refusal comes from where it lies and not from a failed
        // lookup.
        outside = (m_dir.path() / "outside.png").string();
        ASSERT_OK(write_file_bytes(outside, make_png(16, 16)));
    }

    // A card that passes for the recreate workflow.
    GeneratorCardParams valid() const {
        // Model, tier, ratios and title mode keep their defaults, so those defaults have to pass
        // on their own. A case changes a fresh copy and cannot affect the next one.
        GeneratorCardParams p;
        p.ref_image_source = "/builtin/templates/tpl_cutout_001.webp";
        p.persona_image_path = portrait;
        p.main_title = "三分钟看懂";
        return p;
    }

    Result<ValidatedInputs> validate(std::string_view workflow, const GeneratorCardParams& p) const {
        return validate_generation_inputs(catalogs, *store, kResourceRoot, workflow, p);
    }

    EngineCatalogs catalogs;
    std::string portrait, logo, outside;
};

TEST_F(InputValidation, AnswersTheModelTheWorkflowAndTheTier) {
    struct Case {
        const char* name;
        std::string model_id;
        std::string tier;
        std::string expected_model;
    };
    // U+3000 is the full-width space, so blank covers more than ASCII whitespace. A model id is
    // trimmed before it is looked up: "  nano-banana-pro\t" comes back as "nano-banana-pro".
    const Case cases[] = {
        {"default model", "gpt-image-2-6/sunburst-image-to-image", "2K", "gpt-image-2-6/sunburst-image-to-image"},
        {"blank model is the default", " \u3000", "1K", "gpt-image-2-6/sunburst-image-to-image"},
        {"model with blanks around it", "  nano-banana-pro\t", "4K", "nano-banana-pro"},
        {"kling without 1K", "kling-4-0/image", "2K", "kling-4-0/image"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = valid();
        p.model_id = c.model_id;
        p.quality_tier = c.tier;
        EXPECT_EQ(validate(kRecreateWorkflowId, p),
                  Result<ValidatedInputs>(ValidatedInputs{
                      c.expected_model, catalogs.workflows.at(std::string(kRecreateWorkflowId)), c.tier}));
    }
}

// The checks stop at the first failure, so a card with two faults shows their order. Workflow and
// ratio are compared as given, while a blank reference, portrait or title counts as absent.
TEST_F(InputValidation, FirstFailingCheckIsAnswered) {
    using Edit = std::function<void(GeneratorCardParams&)>;
    struct Case {
        const char* name;
        std::string workflow;
        Edit edit;
        StudioError expected;
    };
    const auto validation = [](std::string text) { return StudioError::validation(std::move(text)); };
    const Case cases[] = {
        {"unknown workflow", "viral_cover_recreate_v2", [](auto&) {},
         validation("未知的工作流 ID：viral_cover_recreate_v2")},
        {"workflow compared untrimmed", " cover_retitle_rebg_v1", [](auto&) {},
         validation("未知的工作流 ID： cover_retitle_rebg_v1")},
        {"no reference before no portrait", std::string(kRecreateWorkflowId),
         [](auto& p) {
             // Both inputs are missing here, yet the message about the reference is expected: that
             // check runs before the one for the portrait.
             p.ref_image_source = " ";
             p.persona_image_path.reset();
         },
         validation("请先选择一张精选封面模板或上传参考图")},
        {"reference outside the managed folders", std::string(kRecreateWorkflowId),
         [&](auto& p) { p.ref_image_source = outside; }, validation(std::string(kBoundary))},
        {"portrait required", std::string(kRecreateWorkflowId), [](auto& p) { p.persona_image_path = "\t"; },
         validation("请先选择或上传你的「出镜人像」照片")},
        {"portrait outside", std::string(kRecreateWorkflowId), [&](auto& p) { p.persona_image_path = outside; },
         validation(std::string(kBoundary))},
        {"logo outside", std::string(kRecreateWorkflowId),
         [&](auto& p) {
             // The blank entry is skipped and the managed logo passes, so the refusal can only
             // come from the third entry: the loop has to reach the end of the list.
             p.custom_logo_paths = {" ", logo, outside};
         },
         validation(std::string(kBoundary))},
        {"no main title", std::string(kRecreateWorkflowId),
         [](auto& p) {
             // A filled subtitle does not stand in for the main title.
             p.main_title = " ";
             p.sub_title = "副标题";
         },
         validation("请填写主标题文字，或切换为「仅擦除旧字输出无字底图」模式")},
        {"no ratio", std::string(kRecreateWorkflowId), [](auto& p) { p.aspect_ratios.clear(); },
         validation("请至少勾选 1 个目标封面比例")},
        {"ratio with a blank", std::string(kRecreateWorkflowId),
         [](auto& p) {
             // The first ratio is valid, so the second has to be examined too. The trailing blank
             // stays in the message because ratios are not trimmed, unlike model ids.
             p.aspect_ratios = {"3:4", "16:9 "};
         },
         validation("不支持的画幅比例：16:9 ")},
        {"ratio with an x", std::string(kRecreateWorkflowId), [](auto& p) { p.aspect_ratios = {"3x4"}; },
         validation("不支持的画幅比例：3x4")},
        {"unknown model", std::string(kRecreateWorkflowId), [](auto& p) { p.model_id = "dall-e"; },
         validation("不支持或未注册的生图模型：dall-e")},
        {"4K on seedream", std::string(kRecreateWorkflowId),
         [](auto& p) {
             // Model and tier are each known; it is the pair that is refused. The same "4K" passes
             // for nano-banana-pro in the test above.
             p.model_id = "seedream/5-5-image-to-image";
             p.quality_tier = "4K";
         },
         validation("模型 seedream/5-5-image-to-image 不支持清晰度档位 4K，请切换该模型支持的清晰度档位")},
        {"1K on kling", std::string(kRecreateWorkflowId),
         [](auto& p) {
             p.model_id = "kling-4-0/image";
             p.quality_tier = "1K";
         },
         validation("模型 kling-4-0/image 不支持清晰度档位 1K，请切换该模型支持的清晰度档位")},
        {"tier in lower case", std::string(kRecreateWorkflowId), [](auto& p) { p.quality_tier = "2k"; },
         validation("模型 gpt-image-2-6/sunburst-image-to-image 不支持清晰度档位 2k，请切换该模型支持的清晰度档位")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = valid();
        c.edit(p);
        EXPECT_EQ(validate(c.workflow, p), Result<ValidatedInputs>(fail(c.expected)));
    }
}

// Success is all that is compared here, not the returned values. The retitle workflow passes with
// no portrait and even with one outside the managed folders, since it does not use it.
TEST_F(InputValidation, WhatEachRuleLetsThrough) {
    using Edit = std::function<void(GeneratorCardParams&)>;
    struct Case {
        const char* name;
        std::string_view workflow;
        Edit edit;
    };
    const Case cases[] = {
        {"clean base needs no title", kRecreateWorkflowId,
         [](auto& p) {
             // This title mode lifts the demand for a main title, which an emptied title would
             // otherwise fail.
             p.title_mode = "clean_base";
             p.main_title.clear();
         }},
        {"repeated ratios", kRecreateWorkflowId,
         [](auto& p) {
             p.aspect_ratios = {"3:4", "3:4"};
         }},
        {"blank logo entries are skipped", kRecreateWorkflowId,
         [&](auto& p) {
             p.custom_logo_paths = {"", logo};
         }},
        {"retitle takes no portrait", kRetitleWorkflowId, [](auto& p) { p.persona_image_path.reset(); }},
        {"retitle ignores a portrait outside", kRetitleWorkflowId, [&](auto& p) { p.persona_image_path = outside; }},
        {"portrait with blanks around it", kRecreateWorkflowId,
         [&](auto& p) { p.persona_image_path = " " + portrait; }},
        {"background is not examined", kRecreateWorkflowId, [&](auto& p) { p.bg_image_path = outside; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = valid();
        c.edit(p);
        EXPECT_OK(validate(c.workflow, p));
    }
}

}  // namespace
}  // namespace lumacrest::test
