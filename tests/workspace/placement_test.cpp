/*
 * Checks where cards land on the project canvas, from height arithmetic up to stored rows. The
 * first tests call plain functions on boxes: height per card, the collision rule, the downward
 * nudge, and the placing of a new card, whose expected values follow from those rules. The later
 * ones put rows straight into the database through one fixture, call the store, and compare the
 * positions it reports. Rows have to be inserted before the store call, and their small creation
 * times double as old values that a fresh update time must exceed.
 */
#include "support/store_fixture.h"
#include "workspace/card_footprints.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>
#include <map>

namespace lumacrest::test {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr std::string_view kViral = "viral_cover_recreate_v1";

// ---- Footprints and the nudge rule -------------------------------------------------------------

TEST(ImageCardHeight, FollowsPictureSizeOrRatio) {
    // With both picture sizes known the ratio text has no say: 3:4 and 16:9 give the same height
    // for a 1080 by 1440 picture. The result is not a round number, hence the tolerance.
    EXPECT_NEAR(estimate_image_card_height(1080, 1440, "3:4"), 494.67, 0.005);
    EXPECT_NEAR(estimate_image_card_height(1080, 1440, "16:9"), 494.67, 0.005);
    EXPECT_EQ(estimate_image_card_height(0, 0, "4:3"), 400);
    EXPECT_EQ(estimate_image_card_height(0, 0, "1:1"), 516);
    EXPECT_EQ(estimate_image_card_height(0, 0, "9:16"), 636);
    // One missing size is enough to fall back to the ratio, so 0 by 900 gets the 348 of a 16:9
    // card.
    EXPECT_EQ(estimate_image_card_height(0, 900, "16:9"), 348);
    // Extreme shapes are held within bounds. Scaled to a width of 280, a 100 by 10000 picture
    // would be 28000 high, yet the card stops at 568; a 10000 by 100 one would be 2.8 high and
    // still gets 298.
    EXPECT_EQ(estimate_image_card_height(100, 10000, "3:4"), 568);
    EXPECT_EQ(estimate_image_card_height(10000, 100, "3:4"), 298);
}

TEST(CardFootprint, HeightsByWorkflowAndRatio) {
    // The workflow id is compared exactly, case included. A capital V is already another workflow
    // and gets 590 instead of 710.
    EXPECT_EQ(generator_card_height("viral_cover_recreate_v1"), 710);
    EXPECT_EQ(generator_card_height("Viral_cover_recreate_v1"), 590);
    EXPECT_EQ(card_height_for_ratio("9:16"), 636);
    EXPECT_EQ(card_height_for_ratio("16:9"), 348);
    EXPECT_EQ(card_height_for_ratio("4:3"), 400);
    EXPECT_EQ(card_height_for_ratio("3:4"), 516);
    // Ratios are not trimmed: with a leading blank, 9:16 is unknown and gets 516, the same height
    // as 3:4.
    EXPECT_EQ(card_height_for_ratio(" 9:16"), 516);
    // A negative stored size becomes 0 instead of wrapping to a huge unsigned number, and 0 is
    // what makes the height estimate turn to the ratio.
    EXPECT_EQ(natural_size_from_stored(-5), 0u);
    EXPECT_EQ(natural_size_from_stored(1440), 1440u);
}

TEST(BoxCollision, GapOfExactly24IsFree) {
    const BBox existing{0, 0, 100, 100};
    // The existing box ends at 100, so a neighbour at 124 leaves exactly 24 and is free, while
    // 123.5 leaves 23.5 and collides. The next pair shows the same limit downwards.
    EXPECT_FALSE(boxes_collide(existing, {124, 0, 50, 50}));
    EXPECT_TRUE(boxes_collide(existing, {123.5, 0, 50, 50}));
    EXPECT_FALSE(boxes_collide(existing, {0, 124, 50, 50}));
    EXPECT_TRUE(boxes_collide(existing, {0, 123.5, 50, 50}));
    // On the left the candidate's own width counts: -74 + 50 ends at -24, which leaves the full
    // gap, and -73.5 ends half a unit too close.
    EXPECT_FALSE(boxes_collide(existing, {-74, 0, 50, 50}));
    EXPECT_TRUE(boxes_collide(existing, {-73.5, 0, 50, 50}));
}

TEST(Nudge, GeneratorOnTopOfAnotherEndsAt704) {
    const std::vector<BBox> existing{{80, 80, 400, 590}};
    // Moves are 48 each, counted from the starting y. The card above ends at 80 + 590 = 670 and
    // needs 24 more, so y must reach 694: twelve moves give 656, the thirteenth gives 704. The
    // result is not pulled back to 694.
    EXPECT_EQ(nudge_y_until_free(existing, {{80, 80, 400, 590}}), 704);
}

TEST(Nudge, FreeCandidateKeepsItsPlace) {
    const std::vector<BBox> existing{{0, 0, 280, 516}, {0, 600, 280, 516}};
    // The column at 304 starts 24 after the right edge at 280, so both boxes are clear sideways.
    // The y of 10 comes back as it was, which shows that free positions are not snapped to a grid
    // of 48.
    EXPECT_EQ(nudge_y_until_free(existing, {{304, 10, 280, 516}}), 10);
    EXPECT_EQ(nudge_y_until_free({}, {{80, 80, 400, 710}}), 80);
}

TEST(Nudge, RowMovesAsOneWhenItsSecondBoxCollides) {
    const std::vector<BBox> existing{{312, 0, 280, 516}};
    // One y is returned for the whole row. The first box is free at 0, since it ends at 280 and
    // the existing one starts at 312, but it moves along with the second so that the row stays
    // level.
    const double y = nudge_y_until_free(existing, {{0, 0, 280, 516}, {312, 0, 280, 516}});
    EXPECT_EQ(y, 576);  // first multiple of 48 that clears 516 + 24
    EXPECT_FALSE(boxes_collide(existing[0], {312, y, 280, 516}));
}

TEST(Nudge, StopsAfter200Moves) {
    const std::vector<BBox> existing{{0, 0, 500, 100000}};
    // The search gives up at y 9600, still deep inside a box 100000 high. The cap keeps the loop
    // finite, and it means a caller cannot take the returned y as proof that the place is free.
    EXPECT_EQ(nudge_y_until_free(existing, {{0, 0, 100, 100}}), 200 * 48);
}

TEST(Nudge, CandidatesAreNotTestedAgainstEachOther) {
    // Two identical candidates are accepted at y 0 because the one existing box is far away.
    // Whoever passes a row must space its boxes beforehand.
    EXPECT_EQ(nudge_y_until_free({{{5000, 5000, 10, 10}}}, {{0, 0, 100, 100}, {0, 0, 100, 100}}), 0);
}

TEST(NewCardPlacement, DefaultPlaceIsBelowEveryCard) {
    EXPECT_EQ(place_new_card({}, std::nullopt, std::nullopt, 400, 710), (BBox{80, 80, 400, 710}));
    const std::vector<BBox> existing{{500, 110, 400, 590}, {80, 10, 280, 300}};
    // The lowest bottom edge decides, not the last card in the list: 110 + 590 = 700 beats 10 +
    // 300 = 310, and 64 is added to give 764. The x goes back to 80 whatever the other cards use.
    EXPECT_EQ(place_new_card(existing, std::nullopt, std::nullopt, 400, 590).y, 764);
    // A lone coordinate is ignored.
    EXPECT_EQ(place_new_card(existing, 900.0, std::nullopt, 400, 590), (BBox{80, 764, 400, 590}));
    EXPECT_EQ(place_new_card(existing, std::nullopt, 5.0, 400, 590), (BBox{80, 764, 400, 590}));
    // A bottom that is not a number is skipped.
    const std::vector<BBox> odd{{0, kNaN, 10, 10}, {0, -500, 10, 10}};
    // The remaining box ends at -490, and 64 below that would be -426. The answer is 80 all the
    // same, so the starting row is also a lower bound for y.
    EXPECT_EQ(place_new_card(odd, std::nullopt, std::nullopt, 400, 590).y, 80);
}

TEST(NewCardPlacement, BothCoordinatesKeepXAndNudgeY) {
    const std::vector<BBox> existing{{80, 80, 400, 590}};
    // With both coordinates given, a collision moves the card down and leaves x alone: the same
    // thirteen moves as in the nudge test lead to 704. At x 504 the card is 24 clear of the right
    // edge at 480 and stays put.
    EXPECT_EQ(place_new_card(existing, 80.0, 80.0, 400, 590), (BBox{80, 704, 400, 590}));
    EXPECT_EQ(place_new_card(existing, 504.0, 80.0, 400, 590), (BBox{504, 80, 400, 590}));
}

// ---- Store-backed placement and layout ----------------------------------------------------------

// Rows written directly, with chosen creation times so the load order is fixed.
class CanvasRowsTest : public StoreTest {
protected:
    // The base set-up has to run first because it provides the store used on the next line. Each
    // test then starts with one empty project, whose id the row helpers below write into their
    // rows.
    void SetUp() override {
        StoreTest::SetUp();
        auto created = store->create_project("layout");
        ASSERT_TRUE(created.has_value());
        project = created->project.id;
    }

    // One value fills both created_at and updated_at. A test that passes 1 can later tell a
    // touched card from an untouched one by whether updated_at is still 1.
    void add_generator(const std::string& id, std::string_view workflow, std::int64_t created,
                       std::optional<std::string> source = std::nullopt, double x = 0, double y = 0) {
        run_sql(*store,
                "INSERT INTO generator_cards (id, project_id, workflow_id, source_result_card_id, pos_x, pos_y, "
                "params_json, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, '{}', ?7, ?7)",
                id, project, workflow, source, x, y, created);
    }
    // Batches share a fixed created_at of 1, so the index is the value that tells the batches of a
    // generator apart in order.
    void add_batch(const std::string& id, const std::string& generator, std::int64_t index) {
        run_sql(*store,
                "INSERT INTO generation_batches (id, project_id, generator_card_id, workflow_id, batch_index, "
                "quality_tier, bound_model, prompt_snapshot, params_snapshot_json, created_at) "
                "VALUES (?1, ?2, ?3, 'w', ?4, '2K', 'm', '', '{}', 1)",
                id, project, generator, index);
    }
    void add_result(const std::string& id, const std::string& generator, const std::string& batch,
                    std::string_view ratio, std::int64_t created, double x = 0, double y = 0) {
        run_sql(*store,
                "INSERT INTO result_cards (id, job_id, project_id, batch_id, generator_card_id, aspect_ratio, pos_x, "
                "pos_y, status, created_at, updated_at) VALUES (?1, 'job', ?2, ?3, ?4, ?5, ?6, ?7, 'queued', ?8, ?8)",
                id, project, batch, generator, ratio, x, y, created);
    }
    // Sizes default to 0, which makes the card's height depend on its ratio. They are signed so
    // that a test can store a negative width.
    void add_image(const std::string& id, std::int64_t created, std::int64_t width = 0, std::int64_t height = 0,
                   std::string_view ratio = "3:4", double x = 0, double y = 0) {
        run_sql(*store,
                "INSERT INTO canvas_image_cards (id, project_id, aspect_ratio, natural_width, natural_height, "
                "local_file_path, pos_x, pos_y, created_at, updated_at) "
                "VALUES (?1, ?2, ?3, ?4, ?5, 'f', ?6, ?7, ?8, ?8)",
                id, project, ratio, width, height, x, y, created);
    }

    CanvasProjectSnapshot arrange() {
        auto arranged = store->auto_arrange_project(project);
        // The message after << is evaluated only when the check fails, so error() is not called on
        // a result that holds a value. On failure an empty snapshot is returned and the test goes
        // on to report its own mismatches.
        EXPECT_TRUE(arranged.has_value()) << arranged.error().to_string();
        return arranged.value_or(CanvasProjectSnapshot{});
    }

    std::string project;
};

using Positions = std::map<std::string, std::pair<double, double>>;

// The map sorts by id, so expected lists must be written in id order: gen_, img_, res_. Ids have
// to differ across the three kinds, or a later card would replace an earlier one.
Positions positions_of(const CanvasProjectSnapshot& s) {
    Positions out;
    for (const auto& c : s.generator_cards) out[c.id] = {c.pos_x, c.pos_y};
    for (const auto& c : s.result_cards) out[c.id] = {c.pos_x, c.pos_y};
    for (const auto& c : s.image_cards) out[c.id] = {c.pos_x, c.pos_y};
    return out;
}

// Rebuilds each card's box from the snapshot with the same height functions and the widths 400 and
// 280 that the collected boxes are expected to have. If a card width changes, it must change here
// too, or the overlap check measures the wrong area.
std::vector<std::pair<std::string, BBox>> footprints(const CanvasProjectSnapshot& s) {
    std::vector<std::pair<std::string, BBox>> out;
    for (const auto& c : s.generator_cards)
        out.push_back({c.id, {c.pos_x, c.pos_y, 400, generator_card_height(c.workflow_id)}});
    for (const auto& c : s.result_cards)
        out.push_back({c.id, {c.pos_x, c.pos_y, 280, card_height_for_ratio(c.aspect_ratio)}});
    for (const auto& c : s.image_cards)
        out.push_back(
            {c.id,
             {c.pos_x, c.pos_y, 280, estimate_image_card_height(c.natural_width, c.natural_height, c.aspect_ratio)}});
    return out;
}

// Compares each pair once. Since boxes_collide includes the gap, this demands 24 units between
// cards, which is stricter than not overlapping.
void expect_no_overlap(const CanvasProjectSnapshot& s) {
    const auto boxes = footprints(s);
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j)
            EXPECT_FALSE(boxes_collide(boxes[i].second, boxes[j].second))
                << boxes[i].first << " and " << boxes[j].first << " overlap";
}

using CollectBoxes = CanvasRowsTest;

TEST_F(CollectBoxes, ReadsEveryKindInOrder) {
    add_generator("gen_a", kViral, 1, std::nullopt, 10, 20);
    add_generator("gen_b", "other", 2, std::nullopt, 30, 40);
    add_batch("batch_a", "gen_a", 1);
    add_result("res_a", "gen_a", "batch_a", "9:16", 1, 50, 60);
    add_image("img_a", 1, -5, 1440, "4:3", 70, 80);
    add_image("img_b", 2, 1080, 1440, "3:4", 90, 100);
    // The connection is reached through the guard, so the guard must live until the last query of
    // this test.
    auto guard = store->lock_conn();
    const auto boxes = collect_project_bboxes(guard->conn(), project);
    ASSERT_TRUE(boxes.has_value());
    ASSERT_EQ(boxes->size(), 5u);
    // Order is generators, then results, then images, and by creation time within a kind. The test
    // indexes by position, so a changed query order shows up here.
    EXPECT_EQ((*boxes)[0], (BBox{10, 20, 400, 710}));
    EXPECT_EQ((*boxes)[1], (BBox{30, 40, 400, 590}));
    EXPECT_EQ((*boxes)[2], (BBox{50, 60, 280, 636}));
    EXPECT_EQ((*boxes)[3], (BBox{70, 80, 280, 400}));  // width below 0 reads as 0: height by ratio
    EXPECT_NEAR((*boxes)[4].height, 494.67, 0.005);
    // An unknown project gives an empty list and not an error.
    const auto none = collect_project_bboxes(guard->conn(), "proj_missing");
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->empty());
}

using SaveLayout = CanvasRowsTest;

TEST_F(SaveLayout, MovesCardsByExactKindAndKeepsRevision) {
    add_generator("gen_a", kViral, 1);
    add_batch("batch_a", "gen_a", 1);
    add_result("res_a", "gen_a", "batch_a", "3:4", 1);
    add_image("img_a", 1);
    run_sql(*store, "UPDATE result_cards SET revision = 7");
    // Kinds are matched exactly. "Image" with a capital and "picture" fit no kind, so both patches
    // are skipped without failing the call, and img_a keeps its position and its updated_at of 1.
    const std::vector<NodePositionPatch> patches{
        {"gen_a", "generator", 1, 2}, {"res_a", "result", 3, 4}, {"img_a", "Image", 5, 6}, {"img_a", "picture", 7, 8}};
    ASSERT_TRUE(store->save_canvas_layout(project, std::nullopt, patches).has_value());
    const auto loaded = store->load_project(project);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_THAT(positions_of(*loaded),
                ElementsAre(Pair("gen_a", Pair(1, 2)), Pair("img_a", Pair(0, 0)), Pair("res_a", Pair(3, 4))));
    // A move leaves the revision alone but does refresh updated_at on the cards it touched.
    EXPECT_EQ(loaded->result_cards[0].revision, 7);
    EXPECT_GT(loaded->generator_cards[0].updated_at, 1);
    EXPECT_EQ(loaded->image_cards[0].updated_at, 1);
}

TEST_F(SaveLayout, ViewportIsWrittenOnlyWhenGiven) {
    run_sql(*store, "UPDATE projects SET updated_at = 0, viewport_json = '[1,2,3]' WHERE id = ?1", project);
    // A save with neither viewport nor patches still refreshes the project's updated_at. Setting
    // it to 0 first makes any real clock value count as newer.
    ASSERT_TRUE(store->save_canvas_layout(project, std::nullopt, {}).has_value());
    EXPECT_EQ(query_text(*store, "SELECT viewport_json FROM projects WHERE id = ?1", project), "[1,2,3]");
    EXPECT_GT(query_int(*store, "SELECT updated_at FROM projects WHERE id = ?1", project), 0);

    ASSERT_TRUE(store->save_canvas_layout(project, CanvasViewport{-10.5, 20, 1.25}, {}).has_value());
    const auto loaded = store->load_project(project);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->viewport, (CanvasViewport{-10.5, 20, 1.25}));
}

TEST_F(SaveLayout, CardOfAnotherProjectOrMissingProjectChangesNothing) {
    add_generator("gen_a", kViral, 1, std::nullopt, 5, 5);
    const std::vector<NodePositionPatch> patches{{"gen_a", "generator", 100, 100}};
    // The patch names an existing card, but under a project that does not own it. The update
    // matches both ids, so nothing moves, and a project without a row is no error either.
    ASSERT_TRUE(store->save_canvas_layout("proj_other", CanvasViewport{}, patches).has_value());
    EXPECT_EQ(query_int(*store, "SELECT CAST(pos_x AS INTEGER) FROM generator_cards WHERE id = ?1", "gen_a"), 5);
}

TEST_F(SaveLayout, FailingPatchRollsBackTheWholeCall) {
    add_generator("gen_a", kViral, 1);
    add_image("img_a", 1);
    // The trigger lets the image patch through and aborts on the generator, which comes second. By
    // then an earlier write has been made, so the checks below prove a rollback and not just a
    // refusal up front.
    run_sql(*store,
            "CREATE TRIGGER refuse_move BEFORE UPDATE OF pos_x ON generator_cards "
            "BEGIN SELECT RAISE(ABORT, 'move refused'); END");
    const std::vector<NodePositionPatch> patches{{"img_a", "image", 9, 9}, {"gen_a", "generator", 1, 1}};
    const auto saved = store->save_canvas_layout(project, CanvasViewport{1, 1, 1}, patches);
    ASSERT_FALSE(saved.has_value());
    // The text raised by the trigger arrives unchanged as a storage error.
    EXPECT_EQ(saved.error(), StudioError::storage("move refused"));
    EXPECT_EQ(query_int(*store, "SELECT CAST(pos_x AS INTEGER) FROM canvas_image_cards WHERE id = ?1", "img_a"), 0);
    EXPECT_EQ(query_text(*store, "SELECT viewport_json FROM projects WHERE id = ?1", project),
              to_json_text(CanvasViewport{}));
}

TEST_F(SaveLayout, NonFiniteValuesAreRefusedBeforeWriting) {
    add_generator("gen_a", kViral, 1, std::nullopt, 5, 5);
    run_sql(*store, "UPDATE projects SET updated_at = 0 WHERE id = ?1", project);
    const StudioError bad_card = StudioError::validation("卡片坐标必须是有效数字");
    const StudioError bad_view = StudioError::validation("画布视图参数必须是有效数字");
    struct Case {
        std::optional<CanvasViewport> viewport;
        std::vector<NodePositionPatch> patches;
        StudioError expected;
    };
    // The first case puts a good patch for gen_a before the bad one, and the third pairs a good
    // patch with a bad viewport. In both, the good part must leave no trace, so the card stays at
    // 5 and the project's updated_at at 0.
    const std::vector<Case> cases{
        {std::nullopt, {{"gen_a", "generator", 1, 1}, {"gen_a", "generator", kNaN, 1}}, bad_card},
        {std::nullopt, {{"gen_a", "generator", 1, -kInf}}, bad_card},
        {CanvasViewport{0, 0, kInf}, {{"gen_a", "generator", 1, 1}}, bad_view},
        {CanvasViewport{kNaN, 0, 1}, {}, bad_view},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        const auto& c = cases[i];
        EXPECT_EQ(store->save_canvas_layout(project, c.viewport, c.patches), Result<void>(fail(c.expected)));
    }
    EXPECT_EQ(query_int(*store, "SELECT CAST(pos_x AS INTEGER) FROM generator_cards WHERE id = ?1", "gen_a"), 5);
    EXPECT_EQ(query_int(*store, "SELECT updated_at FROM projects WHERE id = ?1", project), 0);
}

// ---- Auto-arrange through the store (the layout rule itself: auto_arrange_test.cpp) -----------

using AutoArrange = CanvasRowsTest;

TEST_F(AutoArrange, EmptyProjectAnswersTheSnapshot) {
    const auto arranged = arrange();
    EXPECT_EQ(arranged.project.id, project);
    EXPECT_TRUE(positions_of(arranged).empty());
}

TEST_F(AutoArrange, MissingProjectIsNotFound) {
    const auto arranged = store->auto_arrange_project("proj_missing");
    ASSERT_FALSE(arranged.has_value());
    EXPECT_EQ(arranged.error(), StudioError::not_found("画布工程不存在"));
}

TEST_F(AutoArrange, GeneratorWithOneBatchAndTheNextBlock) {
    add_generator("gen_a", kViral, 1, std::nullopt, 900, 900);
    add_generator("gen_b", "other", 2);
    add_batch("batch_a", "gen_a", 1);
    add_result("res_1", "gen_a", "batch_a", "3:4", 1);
    add_result("res_2", "gen_a", "batch_a", "9:16", 2);
    add_result("res_3", "gen_a", "batch_a", "16:9", 3);
    const auto arranged = arrange();
    // The stored 900, 900 has no influence. The first block starts at 80, 80; its results begin at
    // 80 + 400 + 76 = 556 and advance by 280 + 32 = 312. The generator's 710 is taller than the
    // tallest result at 636, so the next block starts at 80 + 710 + 72 = 862.
    EXPECT_THAT(positions_of(arranged),
                ElementsAre(Pair("gen_a", Pair(80, 80)), Pair("gen_b", Pair(80, 862)), Pair("res_1", Pair(556, 80)),
                            Pair("res_2", Pair(868, 80)), Pair("res_3", Pair(1180, 80))));
    EXPECT_EQ(arranged.viewport, CanvasViewport{});
}

TEST_F(AutoArrange, GeneratorFromResultCardUsesStoredBatchPositions) {
    add_generator("gen_a", kViral, 1);
    add_batch("batch_a", "gen_a", 1);
    add_result("res_1", "gen_a", "batch_a", "3:4", 1, 5000, 5000);
    add_result("res_2", "gen_a", "batch_a", "3:4", 2, 5312, 5000);
    add_generator("gen_b", "other", 2, "res_1");
    add_generator("gen_c", "other", 3, "res_gone");
    auto arranged = arrange();
    // A generator made from a result goes to the right of that result's batch, measured where the
    // batch was stored before this run: 5312 + 280 = 5592, plus 84 gives 5676. The source of gen_c
    // does not exist, so it falls back to the left column, below gen_b.
    EXPECT_THAT(positions_of(arranged).at("gen_b"), Pair(5676, 862));
    EXPECT_THAT(positions_of(arranged).at("gen_c"), Pair(80, 862 + 590 + 72));
    // The second run reads the places the first one wrote.
    arranged = arrange();
    // Now the batch is stored at 556 and 868, so its right edge is 1148 and 84 more gives 1232. A
    // card derived from a result can therefore need a second run to settle next to its batch.
    EXPECT_THAT(positions_of(arranged).at("gen_b"), Pair(1232, 862));
    expect_no_overlap(arranged);
}

TEST_F(AutoArrange, KeepsViewportAndTouchesEveryCard) {
    add_generator("gen_a", kViral, 1);
    add_image("img_a", 1);
    run_sql(*store, "UPDATE projects SET viewport_json = '[1,2,3]' WHERE id = ?1", project);
    const auto arranged = arrange();
    EXPECT_EQ(arranged.viewport, (CanvasViewport{1, 2, 3}));
    // Both cards were created with updated_at 1, so a larger value shows that arranging writes to
    // generators and images alike.
    EXPECT_GT(arranged.generator_cards[0].updated_at, 1);
    EXPECT_GT(arranged.image_cards[0].updated_at, 1);
}

}  // namespace
}  // namespace lumacrest::test
