// New generator cards derived from canvas pictures and finished covers.
#include "support/image_fixtures.h"
#include "support/store_fixture.h"
#include "util/files.h"
#include "workspace/derivation.h"
#include "workspace/placement.h"

namespace lumacrest::test {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty project to place cards in. The base SetUp has to run first, since it
// provides the store used here.
class Derivation : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        auto created = store->create_project("衍生");
        ASSERT_OK(created);
        project = created->project.id;
    }

    // A fatal assertion cannot be used in a function that returns a value, so a failed creation is
    // reported and an empty card returned, and the test goes on as failed.
    CanvasImageCard picture(double x, double y, const Bytes& bytes = make_png(64, 64)) {
        auto card = store->create_canvas_image_card_from_bytes(project, "爆款参考", x, y, bytes);
        EXPECT_OK(card);
        return card.value_or(CanvasImageCard{});
    }

    std::string project;
};

// The new card keeps the y of the picture and moves 364 to the right, from 80 to 444. The 1080 by
// 1920 picture gives the ratio 9:16. source_result_card_id holds the id of the image card here,
// although its name speaks of a result card.
TEST_F(Derivation, ImageCardGetsARecreateCardBesideIt) {
    const auto source = picture(80, 300, make_png(1080, 1920));
    const auto card = store->promote_image_card_to_generator(source.id);
    ASSERT_OK(card);
    EXPECT_EQ(card->pos_x, 444);
    EXPECT_EQ(card->pos_y, 300);
    EXPECT_EQ(card->workflow_id, kRecreateWorkflowId);
    EXPECT_EQ(card->source_result_card_id, source.id);
    // Starts from default parameters, so the comparison also proves that no member beyond these
    // three was set.
    GeneratorCardParams expected;
    expected.ref_image_source = source.local_file_path;
    expected.ref_template_title = "爆款参考";
    expected.aspect_ratios = {"9:16"};
    EXPECT_EQ(card->params, expected);
}

// The preferred ratios count only when the flag is set and the list is not empty. In the other two
// cases the card gets 3:4, the ratio expected for this 64 by 64 picture.
TEST_F(Derivation, ImageCardTakesTheChosenRatiosOnlyOnceTheUserChoseThem) {
    const auto source = picture(80, 300);
    auto settings = store->get_settings();
    ASSERT_OK(settings);
    struct Case {
        const char* name;
        std::vector<std::string> preferred;
        bool customised;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"not customised", {"16:9", "4:3"}, false, {"3:4"}},
        {"customised", {"16:9", "4:3"}, true, {"16:9", "4:3"}},
        {"customised but empty", {}, true, {"3:4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the settings as first loaded, so nothing but the two ratio members
        // differs between them.
        AppSettings s = *settings;
        s.preferred_ratios = c.preferred;
        s.has_customized_ratios = c.customised;
        ASSERT_OK(store->save_settings(s));
        const auto card = store->promote_image_card_to_generator(source.id);
        ASSERT_OK(card);
        EXPECT_EQ(card->params.aspect_ratios, c.expected);
    }
}

// Both cards are derived from the same picture and would land on the same spot. The second must
// keep x at 444 and start below the bottom edge of the first, with some space between them.
TEST_F(Derivation, DerivedCardIsMovedDownOffAnotherCard) {
    const auto source = picture(80, 300);
    const auto first = store->promote_image_card_to_generator(source.id);
    const auto second = store->promote_image_card_to_generator(source.id);
    ASSERT_OK(first);
    ASSERT_OK(second);
    EXPECT_EQ(second->pos_x, 444);
    EXPECT_GT(second->pos_y, first->pos_y + generator_card_height(kRecreateWorkflowId));
}

TEST_F(Derivation, ImageCardWithoutItsPictureOrRowIsRefused) {
    const auto source = picture(80, 300);
    // Deletes the file but leaves the card's row, so this refusal differs from the one for an
    // unknown id.
    fs::remove(source.local_file_path);
    EXPECT_EQ(store->promote_image_card_to_generator(source.id),
              Result<GeneratorCard>(fail(StudioError::not_found("该图片卡对应的本地图片文件不存在，无法衍生生成卡"))));
    EXPECT_EQ(store->promote_image_card_to_generator("imgcard_missing"),
              Result<GeneratorCard>(fail(StudioError::not_found("画布图片卡不存在"))));
    EXPECT_EQ(query_int(*store, "SELECT COUNT(*) FROM generator_cards WHERE project_id = ?1", project), 0);
}

// A dispatched card whose first ratio finished with a saved cover.
class ResultDerivation : public Derivation {
protected:
    // Creates a generator card, appends a batch of three ratios and finishes only the first with a
    // cover on disk. The 3:4 entry becomes result; the 16:9 entry becomes failed, which has no
    // saved file because no outcome was recorded for it.
    void SetUp() override {
        Derivation::SetUp();
        GeneratorCardParams params;
        params.main_title = "三分钟看懂";
        params.ref_image_source = "/builtin/templates/tpl_cutout_001.webp";
        auto card = store->create_generator_card({.project_id = project,
                                                  .workflow_id = std::string(kRecreateWorkflowId),
                                                  .x = 80.0,
                                                  .y = 80.0,
                                                  .params = params});
        ASSERT_OK(card);
        auto appended = store->append_generation_batch({.generator_card_id = card->id,
                                                        .workflow_id = std::string(kRecreateWorkflowId),
                                                        .quality_tier = "2K",
                                                        .bound_model = std::string(kDefaultModelId),
                                                        .resolution = "2K",
                                                        .prompt_snapshot = "prompt",
                                                        .params = card->params,
                                                        .aspect_ratios = {"3:4", "9:16", "16:9"}});
        ASSERT_OK(appended);
        snapshot = card->params;
        cover = root() / "covers" / "done.png";
        // The file must really exist, since the promotion refuses a result whose recorded path
        // leads nowhere.
        ASSERT_OK(write_file_bytes(cover, make_png(32, 32)));
        const auto& first = appended->entries.front();
        ASSERT_OK(store->record_job_succeeded(first.job.id, first.job.attempt_seq, cover.string(), std::nullopt));
        result = first.card.id;
        failed = appended->entries.back().card.id;
    }

    GeneratorCardParams snapshot;
    fs::path cover;
    std::string result;
    std::string failed;
};

TEST_F(ResultDerivation, FinishedCoverGetsARetitleCardBesideItsBatch) {
    const auto card = store->promote_result_to_generator(result);
    ASSERT_OK(card);
    // The batch spans x 556 to 1180 at y 80; the new card goes 280 + 84 right of its last card.
    EXPECT_EQ(card->pos_x, 1544);
    EXPECT_EQ(card->pos_y, 80);
    EXPECT_EQ(card->workflow_id, kRetitleWorkflowId);
    EXPECT_EQ(card->source_result_card_id, result);
    // This snapshot leaves subject_pop_fx and replace_bg_enabled at their defaults, so their reset
    // does not show here; DerivedParameters covers it with other values.
    GeneratorCardParams expected = snapshot;
    expected.ref_image_source = cover.string();
    expected.ref_template_title = "上一轮结果图衍生";
    expected.aspect_ratios = {"3:4"};
    EXPECT_EQ(card->params, expected);
}

// The cases run in order on one store and their changes add up. When the last one removes the
// file, the job rows are already gone, so its expected message also requires that the file is
// checked before the job is looked up.
TEST_F(ResultDerivation, CoverWithoutItsFileRowOrJobIsRefused) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::string card;
        StudioError expected;
    };
    const Case cases[] = {
        {"no saved file", [] {}, failed, StudioError::validation("仅已生成成功且本地原图存在的结果卡可衍生新生成卡")},
        {"no such card", [] {}, "res_missing", StudioError::not_found("结果卡不存在")},
        {"job row gone", [&] { run_sql(*store, "DELETE FROM generation_jobs"); }, result,
         StudioError::not_found("未找到源批次快照")},
        {"file cleared away", [&] { fs::remove(cover); }, result,
         StudioError::not_found("该结果图的本地文件已从历史成片库清理，无法继续衍生")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        EXPECT_EQ(store->promote_result_to_generator(c.card), Result<GeneratorCard>(fail(c.expected)));
    }
    // The single card is the one SetUp created, so none of the refusals left a new one behind.
    EXPECT_EQ(query_int(*store, "SELECT COUNT(*) FROM generator_cards WHERE project_id = ?1", project), 1);
}

// Calls the derivation directly, without a store. The title, the model and even bg_image_path
// carry over, although background replacement is switched off.
TEST(DerivedParameters, ResultCardKeepsTheSnapshotButFiveMembers) {
    GeneratorCardParams snapshot;
    snapshot.main_title = "主标题";
    snapshot.ref_image_source = "/old/ref.png";
    snapshot.ref_template_title = "模板";
    snapshot.subject_pop_fx = "pop_out";
    snapshot.replace_bg_enabled = true;
    snapshot.bg_image_path = "/bg.png";
    snapshot.aspect_ratios = {"3:4", "9:16"};
    snapshot.model_id = "nano-banana-pro";
    ResultCard card;
    card.local_file_path = "/covers/done.png";
    // Takes the second ratio of the snapshot, so a derivation that simply used the first one would
    // fail.
    card.aspect_ratio = "9:16";

    GeneratorCardParams expected = snapshot;
    expected.ref_image_source = "/covers/done.png";
    expected.ref_template_title = "上一轮结果图衍生";
    expected.aspect_ratios = {"9:16"};
    expected.subject_pop_fx = "keep_original";
    expected.replace_bg_enabled = false;
    EXPECT_EQ(params_derived_from_result(snapshot, card), expected);
}

}  // namespace
}  // namespace lumacrest::test
