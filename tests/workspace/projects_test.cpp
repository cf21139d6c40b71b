/*
 * Checks how the store creates, renames, lists, deletes and loads canvas projects. The tests set
 * up rows through the store or by direct SQL, often with values the store's own calls are not used
 * to produce, such as broken JSON or a result card without its batch. They then read back through
 * the listing or a loaded snapshot, and look into the tables where these would not show the
 * difference. A new store already holds one default project, so it appears in the expected counts
 * and orders.
 */
#include "support/store_fixture.h"

#include <gmock/gmock.h>

namespace lumacrest::test {
namespace {

using ::testing::ElementsAre;

// Keeps the order of the listing, so tests can compare names and order in one step.
std::vector<std::string> names_of(const std::vector<CanvasProjectSummary>& projects) {
    std::vector<std::string> names;
    for (const auto& p : projects) names.push_back(p.name);
    return names;
}

// Helpers that report a failed store call as a test failure, and others that write rows directly,
// without going through the code that normally produces them.
class Projects : public StoreTest {
protected:
    // A failed creation gives an empty id, so the test goes on and its later checks can fail too.
    std::string create(std::string_view name) {
        auto created = store->create_project(name);
        EXPECT_TRUE(created.has_value());
        return created ? created->project.id : std::string();
    }
    CanvasProjectSnapshot load(const std::string& id) {
        auto loaded = store->load_project(id);
        EXPECT_TRUE(loaded.has_value()) << loaded.error().to_string();
        return loaded.value_or(CanvasProjectSnapshot{});
    }
    // In these tests the flag is 0 for a default project still waiting for its starter card and 1
    // for a project made by create_project.
    std::int64_t flag_of(const std::string& id) {
        return query_int(*store, "SELECT seeded_initial_card FROM projects WHERE id = ?1", id);
    }
    // Takes the head of the listing, so it means the default project only as long as no other has
    // been created or moved ahead of it. Call it first.
    std::string default_project() {
        auto listed = store->list_projects();
        EXPECT_TRUE(listed.has_value());
        return listed->front().id;
    }
    // One generator card with one batch, as the ledger would leave them.
    void add_card_with_batch(const std::string& project, const std::string& gen, const std::string& batch) {
        // The batch row names the card, so the card goes in first.
        run_sql(*store,
                "INSERT INTO generator_cards (id, project_id, workflow_id, pos_x, pos_y, params_json, created_at, "
                "updated_at) VALUES (?1, ?2, 'w', 0, 0, '{}', 1, 1)",
                gen, project);
        run_sql(*store,
                "INSERT INTO generation_batches (id, project_id, generator_card_id, workflow_id, batch_index, "
                "quality_tier, bound_model, prompt_snapshot, params_snapshot_json, created_at) "
                "VALUES (?1, ?2, ?3, 'w', 1, '2K', 'm', 'p', '{}', 1)",
                batch, project, gen);
    }
    void add_result(const std::string& project, const std::string& id, const std::string& gen, const std::string& batch,
                    std::int64_t created) {
        // All result cards share the job id 'job', for which no job row is inserted; counting and
        // loading them does not depend on one. The created argument fills both times.
        run_sql(*store,
                "INSERT INTO result_cards (id, job_id, project_id, batch_id, generator_card_id, aspect_ratio, pos_x, "
                "pos_y, status, created_at, updated_at) VALUES (?1, 'job', ?2, ?3, ?4, '3:4', 0, 0, 'queued', ?5, ?5)",
                id, project, batch, gen, created);
    }
};

TEST_F(Projects, NewStoreHoldsTheDefaultProjectReadyForItsStarterCard) {
    const auto listed = store->list_projects();
    ASSERT_TRUE(listed.has_value());
    // Asserted and not just expected, because front() on an empty list would be undefined.
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ(listed->front().name, "默认爆款封面画布");
    EXPECT_EQ(flag_of(listed->front().id), 0);
}

// The name holds a space, a tab and an ideographic space; trimming leaves nothing, and creation
// then picks a name where renaming refuses.
TEST_F(Projects, CreateWithBlankNameGetsTheUnnamedProject) {
    const auto created = store->create_project(" \t\u3000 ");
    ASSERT_TRUE(created.has_value());
    EXPECT_EQ(created->project.name, "未命名封面画布");
    EXPECT_TRUE(created->project.id.starts_with("proj_"));
    // The prefix proj_ has 5 characters, and 32 generated ones follow.
    EXPECT_EQ(created->project.id.size(), 5u + 32u);
    EXPECT_EQ(created->project.generator_count, 0u);
    EXPECT_EQ(created->project.result_count, 0u);
    EXPECT_EQ(created->viewport, (CanvasViewport{60, 60, 0.9}));
    EXPECT_TRUE(created->generator_cards.empty());
    EXPECT_TRUE(created->batches.empty());
    EXPECT_TRUE(created->result_cards.empty());
    EXPECT_TRUE(created->image_cards.empty());
    // Set from the start, so an empty canvas the user created is not treated like the default
    // project, whose flag begins at 0.
    EXPECT_EQ(flag_of(created->project.id), 1);
}

// The no-break space and the line break at the ends go, while the space inside the name stays.
TEST_F(Projects, CreateTrimsTheName) {
    const auto id = create("\u00a0 封面 A \n");
    EXPECT_EQ(load(id).project.name, "封面 A");
}

TEST_F(Projects, RenameTrimsAndMovesProjectToTheHead) {
    const auto first = default_project();
    const auto second = create("second");
    // Puts both projects level in the past. Only the rename can then bring the first to the head,
    // and its new time is sure to be greater than 10 even if the test runs within one second.
    run_sql(*store, "UPDATE projects SET updated_at = 10, created_at = 10");
    const auto renamed = store->rename_project(first, "  新名字  ");
    ASSERT_TRUE(renamed.has_value());
    EXPECT_EQ(renamed->id, first);
    EXPECT_EQ(renamed->name, "新名字");
    EXPECT_GT(renamed->updated_at, 10);
    EXPECT_THAT(names_of(*store->list_projects()), ElementsAre("新名字", "second"));
}

TEST_F(Projects, RenameRefusesBlankNamesAndMissingProjects) {
    const auto id = default_project();
    const auto blank = store->rename_project(id, " \u3000");
    ASSERT_FALSE(blank.has_value());
    EXPECT_EQ(blank.error(), StudioError::validation("工程名称不能为空"));
    // A refused rename must leave the stored name alone.
    EXPECT_EQ(load(id).project.name, "默认爆款封面画布");
    const auto missing = store->rename_project("proj_missing", "x");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), StudioError::not_found("未找到该画布工程"));
}

TEST_F(Projects, ListIsNewestUpdateFirstThenNewestCreation) {
    const auto a = create("a");
    const auto b = create("b");
    const auto c = create("c");
    // First everything is made equal, then single values are raised. c leads with update time 6
    // although its creation time is only 1. The other three tie at 5 and follow by creation time:
    // b with 3, a with 2, the default project with 1.
    run_sql(*store, "UPDATE projects SET updated_at = 5, created_at = 1");
    run_sql(*store, "UPDATE projects SET created_at = 3 WHERE id = ?1", b);
    run_sql(*store, "UPDATE projects SET created_at = 2 WHERE id = ?1", a);
    run_sql(*store, "UPDATE projects SET updated_at = 6 WHERE id = ?1", c);
    EXPECT_THAT(names_of(*store->list_projects()), ElementsAre("c", "b", "a", "默认爆款封面画布"));
}

TEST_F(Projects, CountsCardsOfEachProject) {
    const auto id = create("counted");
    add_card_with_batch(id, "gen_1", "batch_1");
    add_result(id, "res_1", "gen_1", "batch_1", 1);
    add_result(id, "res_2", "gen_1", "batch_1", 2);
    // A failed result still counts, so the expected number is 2 and not 1.
    run_sql(*store, "UPDATE result_cards SET status = 'failed' WHERE id = 'res_2'");
    const auto listed = store->list_projects();
    ASSERT_TRUE(listed.has_value());
    const auto& summary = *std::ranges::find(*listed, id, &CanvasProjectSummary::id);
    EXPECT_EQ(summary.generator_count, 1u);
    EXPECT_EQ(summary.result_count, 2u);
    // The listing and the loaded snapshot must describe a project alike, counts included.
    EXPECT_EQ(load(id).project, summary);
}

TEST_F(Projects, DeletingTheOnlyProjectBringsBackAFreshDefault) {
    const auto listed = store->delete_project(default_project());
    ASSERT_TRUE(listed.has_value());
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ(listed->front().name, "默认爆款封面画布");
    // The replacement starts like the project of a new store, ready to receive a starter card
    // again.
    EXPECT_EQ(flag_of(listed->front().id), 0);
}

// The call answers with the current list, the same as after a real deletion.
TEST_F(Projects, DeletingAMissingProjectIsNoError) {
    const auto listed = store->delete_project("proj_missing");
    ASSERT_TRUE(listed.has_value());
    EXPECT_EQ(listed->size(), 1u);
}

TEST_F(Projects, DeletingRemovesCardsButKeepsPaidWork) {
    const auto id = create("doomed");
    const auto kept = create("kept");
    add_card_with_batch(id, "gen_1", "batch_1");
    add_result(id, "res_1", "gen_1", "batch_1", 1);
    // Adds the one kind of canvas card that the helpers do not create, so all four tables checked
    // below hold a row to lose.
    run_sql(*store,
            "INSERT INTO canvas_image_cards (id, project_id, local_file_path, pos_x, pos_y, created_at, updated_at) "
            "VALUES ('img_1', ?1, 'f', 0, 0, 1, 1)",
            id);
    // The job and the history cover hold the project's id and name only as snapshots. They can
    // therefore outlive the project, even while the job is still marked as generating.
    run_sql(*store,
            "INSERT INTO generation_jobs (id, result_card_id, batch_id, project_id_snapshot, project_name_snapshot, "
            "workflow_id, requires_persona, aspect_ratio, quality_tier, bound_model, resolution, title_snapshot, "
            "params_snapshot_json, status, created_at, updated_at) VALUES ('job_1', 'res_1', 'batch_1', ?1, 'doomed', "
            "'w', 1, '3:4', '2K', 'm', '2K', 't', '{}', 'generating', 1, 1)",
            id);
    run_sql(*store,
            "INSERT INTO history_covers (id, project_id_snapshot, project_name_snapshot, workflow_id, aspect_ratio, "
            "quality_tier, title_snapshot, local_file_path, created_at) VALUES ('hist_1', ?1, 'doomed', 'w', '3:4', "
            "'2K', 't', 'f', 1)",
            id);
    const auto listed = store->delete_project(id);
    ASSERT_TRUE(listed.has_value());
    // The default project and the kept one.
    EXPECT_EQ(listed->size(), 2u);
    EXPECT_EQ(std::ranges::count(*listed, kept, &CanvasProjectSummary::id), 1);
    // Whole tables can be counted, since no other project in this test has cards.
    for (const char* table : {"generator_cards", "generation_batches", "result_cards", "canvas_image_cards"})
        EXPECT_EQ(query_int(*store, "SELECT COUNT(*) FROM " + std::string(table)), 0) << table;
    EXPECT_EQ(query_int(*store, "SELECT COUNT(*) FROM generation_jobs"), 1);
    EXPECT_EQ(query_int(*store, "SELECT COUNT(*) FROM history_covers"), 1);
}

TEST_F(Projects, LoadOfAMissingProjectIsNotFound) {
    const auto loaded = store->load_project("proj_missing");
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error(), StudioError::not_found("画布工程不存在"));
}

TEST_F(Projects, UnreadableViewportLoadsAsDefaultAndStaysStored) {
    const auto id = create("view");
    struct Case {
        std::string stored;
        CanvasViewport expected;
    };
    // An object needs x, y and zoom, and text after it spoils it, but an unknown extra key does no
    // harm. A list of three numbers is read by position, so [1,2,0.5] gives zoom 0.5.
    const std::vector<Case> cases{{"{}", {}},
                                  {"not json", {}},
                                  {R"({"x":1,"y":2})", {}},
                                  {R"({"x":1,"y":2,"zoom":1} x)", {}},
                                  {"[1,2,0.5]", {1, 2, 0.5}},
                                  {R"({"x":1,"y":2,"zoom":1,"extra":true})", {1, 2, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        run_sql(*store, "UPDATE projects SET viewport_json = ?1 WHERE id = ?2", c.stored, id);
        EXPECT_EQ(load(id).viewport, c.expected);
        // Checked after the load: falling back to the default must not write it over the stored
        // text.
        EXPECT_EQ(query_text(*store, "SELECT viewport_json FROM projects WHERE id = ?1", id), c.stored);
    }
}

TEST_F(Projects, UnreadableParametersLoadAsDefaults) {
    const auto id = create("params");
    add_card_with_batch(id, "gen_1", "batch_1");
    // Card and batch keep their parameters in separate columns, so both are broken here. The rows
    // must still load, with only the parameters replaced by defaults.
    run_sql(*store, "UPDATE generator_cards SET params_json = 'not json'");
    run_sql(*store, "UPDATE generation_batches SET params_snapshot_json = '[oops'");
    const auto snapshot = load(id);
    ASSERT_EQ(snapshot.generator_cards.size(), 1u);
    EXPECT_EQ(snapshot.generator_cards[0].params, GeneratorCardParams{});
    ASSERT_EQ(snapshot.batches.size(), 1u);
    EXPECT_EQ(snapshot.batches[0].params_snapshot, GeneratorCardParams{});
}

TEST_F(Projects, LoadReadsEveryFieldOfEveryList) {
    const auto id = create("full");
    // Used both as the stored JSON and as the expected value, so the card's parameters must come
    // through writing and reading unchanged.
    GeneratorCardParams titled;
    titled.main_title = "主标题";
    run_sql(*store,
            "INSERT INTO generator_cards (id, project_id, workflow_id, source_result_card_id, pos_x, pos_y, "
            "params_json, created_at, updated_at) VALUES ('gen_1', ?1, 'wf', 'res_src', 1.5, -2, ?2, 3, 4)",
            id, to_json_text(titled));
    // The numbers in these rows mostly differ from one another, so fields read from the wrong
    // column would show. A requires_persona of 2 checks that values other than 1 can read as true.
    run_sql(*store,
            "INSERT INTO generation_batches (id, project_id, generator_card_id, workflow_id, requires_persona, "
            "batch_index, quality_tier, bound_model, resolution, prompt_snapshot, params_snapshot_json, created_at) "
            "VALUES ('batch_1', ?1, 'gen_1', 'wf', 2, 5, '4K', 'model', '4K', 'prompt', '{}', 6)",
            id);
    // No batch index is stored here. The 5 expected in the loaded card comes from its batch, and
    // the two NULL columns must arrive as nullopt and not as empty texts.
    run_sql(*store,
            "INSERT INTO result_cards (id, job_id, project_id, batch_id, generator_card_id, aspect_ratio, "
            "title_snapshot, pos_x, pos_y, attempt_seq, revision, status, task_id, history_cover_id, local_file_path, "
            "export_warning, error_code, error_message, created_at, updated_at) VALUES ('res_1', 'job_1', ?1, "
            "'batch_1', 'gen_1', '9:16', 'title', 7, 8, 2, 3, 'failed', 'task', NULL, NULL, 'warn', 'E', 'msg', 9, 10)",
            id);
    run_sql(*store,
            "INSERT INTO canvas_image_cards (id, project_id, title, aspect_ratio, natural_width, natural_height, "
            "local_file_path, pos_x, pos_y, created_at, updated_at) VALUES ('img_1', ?1, 'pic', '16:9', 1920, 1080, "
            "'/u/f.png', 11, 12, 13, 14)",
            id);
    const auto s = load(id);
    ASSERT_EQ(s.generator_cards.size(), 1u);
    EXPECT_EQ(s.generator_cards[0], (GeneratorCard{"gen_1", id, "wf", "res_src", 1.5, -2, titled, 3, 4}));
    ASSERT_EQ(s.batches.size(), 1u);
    EXPECT_EQ(s.batches[0], (GenerationBatch{"batch_1", id, "gen_1", "wf", true, 5, "4K", "model", "4K", "prompt",
                                             GeneratorCardParams{}, 6}));
    ASSERT_EQ(s.result_cards.size(), 1u);
    // The fifth value is the index taken from batch_1, standing directly after the batch's id.
    EXPECT_EQ(s.result_cards[0],
              (ResultCard{"res_1",  "job_1", id,           "batch_1",    5,      "gen_1", "9:16", "title", 7, 8, 2, 3,
                          "failed", "task",  std::nullopt, std::nullopt, "warn", "E",     "msg",  9,       10}));
    ASSERT_EQ(s.image_cards.size(), 1u);
    EXPECT_EQ(s.image_cards[0], (CanvasImageCard{"img_1", id, "pic", "16:9", 1920, 1080, "/u/f.png", 11, 12, 13, 14}));
}

TEST_F(Projects, ResultCardWhoseBatchIsGoneReadsBatchIndexOne) {
    const auto id = create("orphans");
    add_card_with_batch(id, "gen_1", "batch_1");
    // Moves the real index away from 1, so a card that found its batch can be told from one that
    // fell back.
    run_sql(*store, "UPDATE generation_batches SET batch_index = 4");
    add_result(id, "res_kept", "gen_1", "batch_1", 1);
    {
        // With foreign keys enforced, a row naming a missing batch would be refused. The braces
        // release the connection before add_result goes through the store.
        auto guard = store->lock_conn();
        ASSERT_TRUE(guard->conn().exec("PRAGMA foreign_keys = OFF").has_value());
    }
    add_result(id, "res_orphan", "gen_1", "batch_gone", 2);
    {
        auto guard = store->lock_conn();
        // Enforcement is back on before the load, so the snapshot is read under the usual setting.
        ASSERT_TRUE(guard->conn().exec("PRAGMA foreign_keys = ON").has_value());
    }
    const auto s = load(id);
    ASSERT_EQ(s.result_cards.size(), 2u);
    EXPECT_EQ(s.result_cards[0].batch_index, 4);
    EXPECT_EQ(s.result_cards[1].batch_id, "batch_gone");
    // Loading keeps the orphan along with its dangling batch id; leaving it out would make a
    // result vanish from the canvas.
    EXPECT_EQ(s.result_cards[1].batch_index, 1);
}

TEST_F(Projects, NegativeNaturalSizeLoadsAsZero) {
    const auto id = create("sizes");
    run_sql(*store,
            "INSERT INTO canvas_image_cards (id, project_id, natural_width, natural_height, local_file_path, pos_x, "
            "pos_y, created_at, updated_at) VALUES ('img_1', ?1, -5, 300, 'f', 0, 0, 1, 1)",
            id);
    const auto s = load(id);
    ASSERT_EQ(s.image_cards.size(), 1u);
    // A plain conversion of -5 to an unsigned type would wrap round to a huge width. The valid
    // height beside it is not affected.
    EXPECT_EQ(s.image_cards[0].natural_width, 0u);
    EXPECT_EQ(s.image_cards[0].natural_height, 300u);
}

TEST_F(Projects, ListsComeOldestFirstAndBatchesByIndex) {
    const auto id = create("order");
    // Creation times 3, 1, 2 go in out of order, so neither the order of insertion nor the reverse
    // of it gives the expected a, b, c.
    for (const auto& [gen, created] : {std::pair{"gen_c", 3}, {"gen_a", 1}, {"gen_b", 2}})
        run_sql(*store,
                "INSERT INTO generator_cards (id, project_id, workflow_id, pos_x, pos_y, params_json, created_at, "
                "updated_at) VALUES (?1, ?2, 'w', 0, 0, '{}', ?3, ?3)",
                std::string(gen), id, created);
    // All three batches have creation time 1, which leaves the index as the only thing to order
    // them by.
    for (const auto& [batch, index] : {std::pair{"batch_3", 3}, {"batch_1", 1}, {"batch_2", 2}})
        run_sql(*store,
                "INSERT INTO generation_batches (id, project_id, generator_card_id, workflow_id, batch_index, "
                "quality_tier, bound_model, prompt_snapshot, params_snapshot_json, created_at) "
                "VALUES (?1, ?2, 'gen_a', 'w', ?3, '2K', 'm', 'p', '{}', 1)",
                std::string(batch), id, index);
    // The later card goes in first and belongs to the batch with the lower index. Ordering by
    // insertion or by batch would put it ahead; only its creation time, 9 against 5, places it
    // second.
    add_result(id, "res_late", "gen_a", "batch_1", 9);
    add_result(id, "res_early", "gen_a", "batch_2", 5);
    for (const auto& [img, created] : {std::pair{"img_b", 8}, {"img_a", 7}})
        run_sql(*store,
                "INSERT INTO canvas_image_cards (id, project_id, local_file_path, pos_x, pos_y, created_at, "
                "updated_at) VALUES (?1, ?2, 'f', 0, 0, ?3, ?3)",
                std::string(img), id, created);
    const auto s = load(id);
    // Joins the four lists into one, so a single comparison checks the order within each.
    std::vector<std::string> order;
    for (const auto& c : s.generator_cards) order.push_back(c.id);
    for (const auto& b : s.batches) order.push_back(b.id);
    for (const auto& r : s.result_cards) order.push_back(r.id);
    for (const auto& i : s.image_cards) order.push_back(i.id);
    EXPECT_THAT(order, ElementsAre("gen_a", "gen_b", "gen_c", "batch_1", "batch_2", "batch_3", "res_early", "res_late",
                                   "img_a", "img_b"));
}

}  // namespace
}  // namespace lumacrest::test
