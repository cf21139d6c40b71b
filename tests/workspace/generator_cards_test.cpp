/*
 * Checks how the store creates, places, updates, deletes and seeds generator cards. SetUp makes an
 * ordinary project through the store, and the tests then call the store and judge both the
 * returned values and, through raw SQL, the stored columns. Raw SQL also prepares states directly:
 * zeroed timestamps, rows of other tables, and triggers that make one kind of statement fail.
 * Those triggers show which writes must be undone together and which must outlive a later failure.
 * The starter card tests use the default project instead, since an ordinary one never receives
 * that card.
 */
#include "support/store_fixture.h"

#include <gmock/gmock.h>

#include <limits>

namespace lumacrest::test {
namespace {

using ::testing::ElementsAre;

constexpr std::string_view kViral = "viral_cover_recreate_v1";
constexpr std::string_view kOther = "portrait_swap_v1";

// Only the ratios are set here. An empty list is a meaningful input: on creation it asks the store
// to fill the ratios in.
GeneratorCardParams params_with_ratios(std::vector<std::string> ratios) {
    GeneratorCardParams params;
    params.aspect_ratios = std::move(ratios);
    return params;
}

class GeneratorCards : public StoreTest {
protected:
    // The base SetUp has to run first, since the store is used right after it. A failed ASSERT
    // returns from SetUp before the empty result is dereferenced.
    void SetUp() override {
        StoreTest::SetUp();
        auto created = store->create_project("cards");
        ASSERT_TRUE(created.has_value());
        project = created->project.id;
    }

    // Both coordinates are optional because an absent one changes the placement rule, not just the
    // value. The helper returns a card, so it can't use ASSERT, which needs a void function; on
    // failure it records the error and hands back a default card, and the checks after it then run
    // on that.
    GeneratorCard create(std::optional<double> x = std::nullopt, std::optional<double> y = std::nullopt,
                         std::string_view workflow = kOther, GeneratorCardParams params = {}) {
        auto card =
            store->create_generator_card({project, std::string(workflow), x, y, std::move(params), std::nullopt});
        EXPECT_TRUE(card.has_value()) << card.error().to_string();
        return card.value_or(GeneratorCard{});
    }
    // Counts the cards of all projects, so a card stored under the wrong project is noticed too.
    std::int64_t card_count() { return query_int(*store, "SELECT COUNT(*) FROM generator_cards"); }
    // The default project is not made by this fixture, so its id is unknown here and it is found
    // by its name, using the name member as the projection.
    std::string default_project() {
        const auto listed = store->list_projects();
        const auto found = std::ranges::find(*listed, "默认爆款封面画布", &CanvasProjectSummary::name);
        EXPECT_NE(found, listed->end());
        return found->id;
    }
    // Reads the settings, changes one field and saves the whole object, so the other settings keep
    // their values. An ASSERT that fails here leaves only this helper, not the test that called
    // it.
    void set_preferred_ratios(std::vector<std::string> ratios) {
        auto settings = store->get_settings();
        ASSERT_TRUE(settings.has_value());
        settings->preferred_ratios = std::move(ratios);
        ASSERT_TRUE(store->save_settings(*settings).has_value());
    }
    // Rows go in by SQL, which lets a test choose the default flag and the creation time itself.
    void add_persona(const std::string& id, const std::string& path, bool is_default, std::int64_t created) {
        run_sql(*store,
                "INSERT INTO personas (id, label, local_file_path, is_default, created_at) "
                "VALUES (?1, 'p', ?2, ?3, ?4)",
                id, path, is_default, created);
    }

    // Id of the project made in SetUp. It is not the default project, which the starter card tests
    // depend on.
    std::string project;
};

// ---- Creation and placement ------------------------------------------------------------------

TEST_F(GeneratorCards, CreateWithoutPositionGoesBelowEveryCard) {
    // With no cards yet, the position is the fixed start of 80, 80.
    const auto first = create();
    EXPECT_EQ(first.pos_x, 80);
    EXPECT_EQ(first.pos_y, 80);
    EXPECT_TRUE(first.id.starts_with("gen_"));
    EXPECT_EQ(first.id.size(), 4u + 32u);

    // Moving the card right and down tells two rules apart: the next x must return to 80 instead
    // of following the card to 500, while the next y must follow its new bottom edge.
    auto moved = store->save_canvas_layout(project, std::nullopt,
                                           std::vector<NodePositionPatch>{{first.id, "generator", 500, 110}});
    ASSERT_TRUE(moved.has_value());
    const auto second = create();  // the lowest card ends at 110 + 590 = 700
    EXPECT_EQ(second.pos_x, 80);
    // The bottom edge at 700 plus a gap of 64 gives 764.
    EXPECT_EQ(second.pos_y, 764);
    // A lone x counts as no position at all: 1234 is dropped and the card goes below the second
    // one, at 764 + 590 + 64 = 1418.
    const auto lone_x = create(1234.0, std::nullopt);
    EXPECT_EQ(lone_x.pos_x, 80);
    EXPECT_EQ(lone_x.pos_y, 764 + 590 + 64);
}

TEST_F(GeneratorCards, GivenPositionKeepsXAndMovesDownUntilClear) {
    create(80.0, 80.0);
    // The first card covers y 80 to 670, so the same spot is taken. The card moves down by 624 to
    // 704 and x stays as given; this is a different rule from the 64 gap used when no position is
    // given.
    const auto nudged = create(80.0, 80.0);
    EXPECT_EQ(nudged.pos_x, 80);
    EXPECT_EQ(nudged.pos_y, 704);
    // At x 504 the card starts 424 to the right of the column at 80, which is far enough for y 80
    // to be accepted unchanged.
    const auto beside = create(504.0, 80.0, kViral);
    EXPECT_EQ(beside.pos_x, 504);
    EXPECT_EQ(beside.pos_y, 80);
}

TEST_F(GeneratorCards, CreatedCardIsStoredAsReturnedAndMarksTheProject) {
    // Both columns are zeroed first, so the values checked at the end can only come from the
    // creation.
    run_sql(*store, "UPDATE projects SET updated_at = 0, seeded_initial_card = 0 WHERE id = ?1", project);
    // The ratios are given explicitly because an empty list would be filled in, and the returned
    // params would then differ from the ones passed. No persona exists either, so the portrait
    // stays absent.
    auto params = params_with_ratios({"16:9"});
    params.main_title = "标题";
    const auto card = store->create_generator_card({project, std::string(kViral), 10.0, 20.0, params, "res_source"});
    ASSERT_TRUE(card.has_value());
    EXPECT_EQ(card->project_id, project);
    EXPECT_EQ(card->workflow_id, kViral);
    EXPECT_EQ(card->source_result_card_id, "res_source");
    EXPECT_EQ(card->params, params);
    EXPECT_EQ(card->created_at, card->updated_at);
    const auto stored = store->get_generator_card(card->id);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(*stored, *card);
    EXPECT_EQ(query_int(*store, "SELECT seeded_initial_card FROM projects WHERE id = ?1", project), 1);
    // The project carries the same timestamp as the card, not a second reading of the clock that
    // could differ.
    EXPECT_EQ(query_int(*store, "SELECT updated_at FROM projects WHERE id = ?1", project), card->updated_at);
}

// The order of choice is the card's own ratios, then the preferred ones from the settings, then
// 3:4. The last step clears the settings again to show that an empty preference also ends at 3:4.
TEST_F(GeneratorCards, EmptyRatiosComeFromSettingsOrFallBack) {
    EXPECT_THAT(create(std::nullopt, std::nullopt, kOther, params_with_ratios({})).params.aspect_ratios,
                ElementsAre("3:4"));
    set_preferred_ratios({"9:16", "3:4"});
    EXPECT_THAT(create(std::nullopt, std::nullopt, kOther, params_with_ratios({})).params.aspect_ratios,
                ElementsAre("9:16", "3:4"));
    EXPECT_THAT(create(std::nullopt, std::nullopt, kOther, params_with_ratios({"4:3"})).params.aspect_ratios,
                ElementsAre("4:3"));
    set_preferred_ratios({});
    EXPECT_THAT(create(std::nullopt, std::nullopt, kOther, params_with_ratios({})).params.aspect_ratios,
                ElementsAre("3:4"));
}

// An absent path and an empty one mean different things. Absent is filled from the default
// persona, if there is one; an empty string is a choice of no portrait and must be stored as it
// is.
TEST_F(GeneratorCards, AbsentPortraitIsFilledFromTheDefaultOne) {
    EXPECT_EQ(create().params.persona_image_path, std::nullopt);
    // The plain persona is older and inserted first, so taking simply the first row would give the
    // wrong path.
    add_persona("per_plain", "/p/plain.png", false, 1);
    add_persona("per_default", "/p/default.png", true, 2);
    EXPECT_EQ(create().params.persona_image_path, "/p/default.png");
    GeneratorCardParams chosen;
    chosen.persona_image_path = "";
    EXPECT_EQ(create(std::nullopt, std::nullopt, kOther, chosen).params.persona_image_path, "");
    chosen.persona_image_path = "/p/mine.png";
    EXPECT_EQ(create(std::nullopt, std::nullopt, kOther, chosen).params.persona_image_path, "/p/mine.png");
}

TEST_F(GeneratorCards, MissingProjectFailsAndStoresNothing) {
    const auto card = store->create_generator_card(
        {"proj_missing", std::string(kOther), std::nullopt, std::nullopt, {}, std::nullopt});
    ASSERT_FALSE(card.has_value());
    EXPECT_EQ(card.error().kind(), ErrorKind::Storage);
    // The refusal comes from the database's foreign key, so this also shows that foreign keys are
    // enforced on the store's connection.
    EXPECT_THAT(card.error().message(), ::testing::HasSubstr("FOREIGN KEY"));
    EXPECT_EQ(card_count(), 0);
}

TEST_F(GeneratorCards, FailedProjectUpdateLeavesNoCardBehind) {
    // RAISE(ABORT) undoes only the statement that fired the trigger and leaves earlier work of the
    // transaction in place. A card inserted before the project update therefore disappears only if
    // the store rolls the whole transaction back.
    run_sql(*store,
            "CREATE TRIGGER refuse_project BEFORE UPDATE ON projects BEGIN SELECT RAISE(ABORT, 'project locked'); END");
    const auto card =
        store->create_generator_card({project, std::string(kOther), std::nullopt, std::nullopt, {}, std::nullopt});
    ASSERT_FALSE(card.has_value());
    EXPECT_EQ(card.error(), StudioError::storage("project locked"));
    EXPECT_EQ(card_count(), 0);
}

TEST_F(GeneratorCards, NonFiniteCoordinatesAreRefused) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // The last two pairs have one coordinate absent. A lone coordinate is otherwise ignored, yet a
    // non-finite one must still be refused, so the check has to come before the pair is treated as
    // having no position.
    const std::vector<std::pair<std::optional<double>, std::optional<double>>> cases{
        {kNaN, 80.0}, {80.0, kInf}, {-kInf, -kInf}, {kNaN, std::nullopt}, {std::nullopt, kInf}};
    for (const auto& [x, y] : cases) {
        SCOPED_TRACE(::testing::Message() << "x " << x.value_or(0) << ", y " << y.value_or(0));
        EXPECT_EQ(store->create_generator_card({project, std::string(kOther), x, y, {}, std::nullopt}),
                  Result<GeneratorCard>(fail(StudioError::validation("卡片坐标必须是有效数字"))));
    }
    EXPECT_EQ(card_count(), 0);
}

// ---- Update, read, delete -------------------------------------------------------------------

TEST_F(GeneratorCards, UpdateStoresWorkflowAndParametersOnly) {
    const auto card = create(300.0, 400.0);
    // Zero serves as a marker: the update must leave the project's timestamp alone, unlike
    // creation, which sets it.
    run_sql(*store, "UPDATE projects SET updated_at = 0 WHERE id = ?1", project);
    auto params = params_with_ratios({"9:16"});
    params.sub_title = "副标题";
    // The final argument says whether the ratios should be remembered as the preferred ones. With
    // false, the settings must stay uncustomized although the ratios are not empty.
    const auto updated = store->update_generator_card(card.id, "new_workflow", params, false);
    ASSERT_TRUE(updated.has_value());
    EXPECT_EQ(updated->workflow_id, "new_workflow");
    EXPECT_EQ(updated->params, params);
    EXPECT_EQ(updated->pos_x, 300);
    EXPECT_EQ(updated->pos_y, 400);
    EXPECT_EQ(query_int(*store, "SELECT updated_at FROM projects WHERE id = ?1", project), 0);
    EXPECT_FALSE(store->get_settings()->has_customized_ratios);
}

TEST_F(GeneratorCards, UpdateRemembersNonEmptyRatios) {
    const auto card = create();
    // Asking to remember an empty list changes nothing; otherwise an empty choice would mark the
    // settings as customized.
    ASSERT_TRUE(store->update_generator_card(card.id, kOther, params_with_ratios({}), true).has_value());
    EXPECT_FALSE(store->get_settings()->has_customized_ratios);
    ASSERT_TRUE(store->update_generator_card(card.id, kOther, params_with_ratios({"16:9"}), true).has_value());
    // The comparison runs inside SQL and answers 1 only for this exact JSON text, which pins the
    // stored format as well as the value read back below.
    EXPECT_EQ(query_int(*store, "SELECT preferred_ratios_json = '[\"16:9\"]' FROM app_settings"), 1);
    const auto settings = store->get_settings();
    EXPECT_THAT(settings->preferred_ratios, ElementsAre("16:9"));
    EXPECT_TRUE(settings->has_customized_ratios);
}

TEST_F(GeneratorCards, FailureToRememberRatiosKeepsTheUpdate) {
    const auto card = create();
    // Remembering ratios is secondary to the update. When the settings refuse the write, the
    // card's change must stand and the call must still report success.
    run_sql(*store,
            "CREATE TRIGGER refuse_settings BEFORE UPDATE ON app_settings BEGIN SELECT RAISE(ABORT, 'no'); END");
    const auto updated = store->update_generator_card(card.id, "changed", params_with_ratios({"4:3"}), true);
    ASSERT_TRUE(updated.has_value());
    EXPECT_EQ(updated->workflow_id, "changed");
}

TEST_F(GeneratorCards, MissingCardsAnswerTheirOwnTexts) {
    set_preferred_ratios({"4:3"});
    // Remembering is requested with different ratios on purpose: a missing card must stop the call
    // before the settings change, so 4:3 remains.
    const auto updated = store->update_generator_card("gen_missing", kOther, params_with_ratios({"16:9"}), true);
    ASSERT_FALSE(updated.has_value());
    EXPECT_EQ(updated.error(), StudioError::not_found("未找到该生成器卡"));
    EXPECT_THAT(store->get_settings()->preferred_ratios, ElementsAre("4:3"));
    const auto got = store->get_generator_card("gen_missing");
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error(), StudioError::not_found("生成器卡不存在"));
    // Deleting is idempotent: a card that isn't there counts as deleted, while updating or reading
    // it is an error.
    EXPECT_TRUE(store->delete_generator_card("gen_missing").has_value());
}

TEST_F(GeneratorCards, UnreadableStoredParametersReadAsDefaults) {
    const auto card = create(std::nullopt, std::nullopt, kOther, params_with_ratios({"16:9"}));
    // The stored text is not valid JSON. Reading must yield the default parameters, so that one
    // damaged row does not make its card unreadable; the 16:9 given at creation is lost.
    run_sql(*store, "UPDATE generator_cards SET params_json = '{bad' WHERE id = ?1", card.id);
    EXPECT_EQ(store->get_generator_card(card.id)->params, GeneratorCardParams{});
}

TEST_F(GeneratorCards, DeleteRemovesBatchesAndResultsButKeepsJobs) {
    const auto card = create();
    const auto kept = create();
    run_sql(*store,
            "INSERT INTO generation_batches (id, project_id, generator_card_id, workflow_id, batch_index, "
            "quality_tier, bound_model, prompt_snapshot, params_snapshot_json, created_at) "
            "VALUES ('batch_1', ?1, ?2, 'w', 1, '2K', 'm', 'p', '{}', 1)",
            project, card.id);
    // The result names job_1 before that job exists, so this insert works only while job_id is not
    // an enforced foreign key. The project, batch and card it names are already there.
    run_sql(*store,
            "INSERT INTO result_cards (id, job_id, project_id, batch_id, generator_card_id, aspect_ratio, pos_x, "
            "pos_y, status, created_at, updated_at) "
            "VALUES ('res_1', 'job_1', ?1, 'batch_1', ?2, '3:4', 0, 0, 'queued', 1, 1)",
            project, card.id);
    run_sql(*store,
            "INSERT INTO generation_jobs (id, result_card_id, batch_id, project_id_snapshot, project_name_snapshot, "
            "workflow_id, requires_persona, aspect_ratio, quality_tier, bound_model, resolution, title_snapshot, "
            "params_snapshot_json, status, created_at, updated_at) VALUES ('job_1', 'res_1', 'batch_1', ?1, 'cards', "
            "'w', 1, '3:4', '2K', 'm', '2K', 't', '{}', 'queued', 1, 1)",
            project);
    // The second card points at a result that the delete will remove. Its reference must survive
    // as a plain id, neither cleared nor blocking the delete.
    run_sql(*store, "UPDATE generator_cards SET source_result_card_id = 'res_1' WHERE id = ?1", kept.id);
    ASSERT_TRUE(store->delete_generator_card(card.id).has_value());
    EXPECT_EQ(card_count(), 1);
    EXPECT_EQ(query_int(*store, "SELECT COUNT(*) FROM generation_batches"), 0);
    EXPECT_EQ(query_int(*store, "SELECT COUNT(*) FROM result_cards"), 0);
    EXPECT_EQ(query_int(*store, "SELECT COUNT(*) FROM generation_jobs"), 1);
    EXPECT_EQ(store->get_generator_card(kept.id)->source_result_card_id, "res_1");
}

// ---- Default portrait and the starter card ---------------------------------------------------

TEST_F(GeneratorCards, DefaultPortraitIsTheFlaggedOne) {
    // The answer has two layers: the outer one tells whether the query worked, the inner one
    // whether a default persona exists. A persona without the flag is not used as a substitute.
    EXPECT_EQ(*store->get_default_persona(), std::nullopt);
    add_persona("per_a", "/p/a.png", false, 1);
    EXPECT_EQ(*store->get_default_persona(), std::nullopt);
    add_persona("per_b", "/p/b.png", true, 2);
    const auto persona = store->get_default_persona();
    ASSERT_TRUE(persona.has_value());
    ASSERT_TRUE(persona->has_value());
    EXPECT_EQ((*persona)->id, "per_b");
}

TEST_F(GeneratorCards, StarterCardIsPlacedOnceInTheDefaultProject) {
    const auto home = default_project();
    set_preferred_ratios({"9:16"});
    // Empty ratios are filled from the settings here just as in ordinary creation.
    const auto seeded = store->seed_starter_card_once(home, kViral, params_with_ratios({}));
    ASSERT_TRUE(seeded.has_value());
    ASSERT_TRUE(seeded->has_value());
    EXPECT_EQ((*seeded)->pos_x, 80);
    EXPECT_EQ((*seeded)->pos_y, 80);
    EXPECT_EQ((*seeded)->source_result_card_id, std::nullopt);
    EXPECT_THAT((*seeded)->params.aspect_ratios, ElementsAre("9:16"));
    EXPECT_EQ(query_int(*store, "SELECT seeded_initial_card FROM projects WHERE id = ?1", home), 1);
    // A repeated call is a success without a card, not an error.
    const auto again = store->seed_starter_card_once(home, kViral, {});
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again, std::nullopt);
    EXPECT_EQ(card_count(), 1);
}

TEST_F(GeneratorCards, StarterCardIsNudgedClearOfExistingCards) {
    const auto home = default_project();
    // An image card takes up space but does not count as a generator card, so the starter card is
    // still placed. The image ends at 80 + 516 = 596, and the margin of 24 makes 620 the least
    // allowed y.
    run_sql(*store,
            "INSERT INTO canvas_image_cards (id, project_id, local_file_path, pos_x, pos_y, created_at, updated_at) "
            "VALUES ('img_1', ?1, 'f', 80, 80, 1, 1)",
            home);
    const auto seeded = store->seed_starter_card_once(home, kViral, {});
    ASSERT_TRUE(seeded.has_value() && seeded->has_value());
    EXPECT_EQ((*seeded)->pos_y, 656);  // clear of the 516-high image card by 24
}

TEST_F(GeneratorCards, NoStarterCardWhereItDoesNotBelong) {
    // An ordinary project and an unknown id both answer success with no card, so a caller needn't
    // check the project first.
    const auto created_project = store->seed_starter_card_once(project, kViral, {});
    ASSERT_TRUE(created_project.has_value());
    EXPECT_EQ(*created_project, std::nullopt);

    const auto missing = store->seed_starter_card_once("proj_missing", kViral, {});
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(*missing, std::nullopt);

    const auto home = default_project();
    // The card is inserted by SQL because creating it through the store would set
    // seeded_initial_card to 1, and the 0 expected below would then prove nothing.
    run_sql(*store,
            "INSERT INTO generator_cards (id, project_id, workflow_id, pos_x, pos_y, params_json, created_at, "
            "updated_at) VALUES ('gen_old', ?1, 'w', 0, 0, '{}', 1, 1)",
            home);
    const auto occupied = store->seed_starter_card_once(home, kViral, {});
    ASSERT_TRUE(occupied.has_value());
    EXPECT_EQ(*occupied, std::nullopt);
    EXPECT_EQ(query_int(*store, "SELECT seeded_initial_card FROM projects WHERE id = ?1", home), 0);
    EXPECT_EQ(card_count(), 1);
}

TEST_F(GeneratorCards, FailedStarterCardIsNotTriedAgain) {
    const auto home = default_project();
    run_sql(*store,
            "CREATE TRIGGER refuse_card BEFORE INSERT ON generator_cards BEGIN SELECT RAISE(ABORT, 'full'); END");
    const auto failed = store->seed_starter_card_once(home, kViral, {});
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), StudioError::storage("full"));
    // The mark must be kept although the card insert failed, so it can't share a rollback with
    // that insert. This is the opposite of ordinary creation, where the card and the project
    // change together.
    EXPECT_EQ(query_int(*store, "SELECT seeded_initial_card FROM projects WHERE id = ?1", home), 1);
    // With the trigger gone and no card in the project, only the mark can explain why the second
    // call places nothing.
    run_sql(*store, "DROP TRIGGER refuse_card");
    const auto again = store->seed_starter_card_once(home, kViral, {});
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again, std::nullopt);
}

}  // namespace
}  // namespace lumacrest::test
