// Batches, jobs and result cards: what a dispatch appends, where its row goes, and the
// attempt-guarded writes that report a job's progress, failure and success.
#include "workspace/ledger_fixture.h"

#include "util/clock.h"

#include <gmock/gmock.h>

namespace lumacrest::test {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::Field;

// Keeps the order of the entries, so comparing with ElementsAre checks the left-to-right order of
// the cards as well as their positions.
std::vector<double> xs_of(const AppendedBatch& batch) {
    std::vector<double> xs;
    for (const auto& e : batch.entries) xs.push_back(e.card.pos_x);
    return xs;
}
// Gives one value per card rather than one per row, so a card that left the common row would show
// up.
std::vector<double> ys_of(const AppendedBatch& batch) {
    std::vector<double> ys;
    for (const auto& e : batch.entries) ys.push_back(e.card.pos_y);
    return ys;
}

using Ledger = LedgerTest;

// ---- Appending a batch ----------------------------------------------------------------------

TEST_F(Ledger, AppendWritesOneJobAndOneQueuedCardPerRatio) {
    // The stamp is set to zero so that the later comparison proves the append wrote it. Times are
    // in whole seconds, and the stamp from SetUp could otherwise equal the batch's by chance.
    run_sql(*store, "UPDATE projects SET updated_at = 0 WHERE id = ?1", project);
    const auto request = dispatch_of(generator.id, {"3:4", "9:16", "16:9"});
    // Read before the append, so it is a lower bound for created_at even if the second changes in
    // between.
    const std::int64_t before = now_epoch_sec();
    const auto appended = store->append_generation_batch(request);
    ASSERT_OK(appended);
    const auto& batch = appended->batch;
    EXPECT_TRUE(batch.id.starts_with("batch_"));
    EXPECT_EQ(batch.id.size(), 6u + 32u);
    EXPECT_EQ(batch.project_id, project);
    EXPECT_EQ(batch.generator_card_id, generator.id);
    EXPECT_EQ(batch.workflow_id, request.workflow_id);
    EXPECT_TRUE(batch.requires_persona);
    EXPECT_EQ(batch.batch_index, 1);
    EXPECT_EQ(batch.prompt_snapshot, "compiled prompt");
    // The snapshot keeps the title with its surrounding spaces; the trimming shows only in
    // title_snapshot.
    EXPECT_EQ(batch.params_snapshot, request.params);
    EXPECT_GE(batch.created_at, before);

    ASSERT_EQ(appended->entries.size(), 3u);
    // The first card stands 476 to the right of the generator's x, 80 + 476 = 556, and the next
    // ones follow at steps of 312: 868, then 1180.
    EXPECT_THAT(xs_of(*appended), ElementsAre(556, 868, 1180));
    EXPECT_THAT(ys_of(*appended), ElementsAre(80, 80, 80));
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto& [job, card] = appended->entries[i];
        EXPECT_TRUE(job.id.starts_with("job_"));
        EXPECT_TRUE(card.id.starts_with("res_"));
        // Job and card point at each other, so either one can be found from the other.
        EXPECT_EQ(job.result_card_id, card.id);
        EXPECT_EQ(card.job_id, job.id);
        // Entry i belongs to ratio i of the request, so callers may match the two lists by index.
        EXPECT_EQ(job.aspect_ratio, request.aspect_ratios[i]);
        EXPECT_EQ(card.aspect_ratio, request.aspect_ratios[i]);
        EXPECT_EQ(job.project_name_snapshot, "账本");
        // The title is trimmed once for the whole batch.
        EXPECT_EQ(job.title_snapshot, "新品发布");
        EXPECT_EQ(card.title_snapshot, "新品发布");
        EXPECT_EQ(job.attempt_seq, 1);
        EXPECT_EQ(job.status, "queued");
        EXPECT_EQ(job.task_id, std::nullopt);
        EXPECT_EQ(card.attempt_seq, 1);
        EXPECT_EQ(card.revision, 1);
        EXPECT_EQ(card.batch_index, 1);
        EXPECT_EQ(card.created_at, batch.created_at);
        // What the dispatch was told is what is stored.
        EXPECT_EQ(job_of(appended->entries[i]), job);
        EXPECT_EQ(card_of(appended->entries[i]), card);
    }
    // The project and the batch carry the same stamp.
    EXPECT_EQ(query_int(*store, "SELECT updated_at FROM projects WHERE id = ?1", project), batch.created_at);
    EXPECT_EQ(query_text(*store, "SELECT params_snapshot_json FROM generation_batches WHERE id = ?1", batch.id),
              to_json_text(request.params));
    // Counts the different combinations of params, time and project name among the batch's jobs.
    // One means that all three jobs share them. A NULL in one of the columns would make the joined
    // text NULL, which COUNT(DISTINCT) skips, so jobs that all lacked a value would give 0.
    EXPECT_EQ(query_int(*store,
                        "SELECT COUNT(DISTINCT params_snapshot_json || created_at || project_name_snapshot) "
                        "FROM generation_jobs WHERE batch_id = ?1",
                        batch.id),
              1);
}

TEST_F(Ledger, NextDispatchOfACardStartsBelowItsLowestResult) {
    const auto first = append({"9:16"});
    // Moves the card from 80 down to 100. The next row must follow the stored position: had it
    // used the original one, it would start at 80 + 636 + 48 = 764 instead of 784.
    const std::vector<NodePositionPatch> moved{{first.entries[0].card.id, "result", 556, 100}};
    ASSERT_OK(store->save_canvas_layout(project, std::nullopt, moved));
    const auto second = append({"3:4", "4:3"});
    EXPECT_EQ(second.batch.batch_index, 2);
    // The 9:16 card ends at 100 + 636 = 736; the row keeps a gap of 48.
    EXPECT_THAT(ys_of(second), ElementsAre(784, 784));
    EXPECT_THAT(second.entries, Each(Field(&LedgerEntry::card, Field(&ResultCard::batch_index, 2))));
}

// A stored position at infinity would carry every later row of the card there with it.
TEST_F(Ledger, ResultAtInfinityDoesNotMoveTheNextRow) {
    const auto first = append({"3:4"});
    // 9e999 is beyond the range of a double, so SQLite stores it as infinity. Plain SQL puts it
    // straight into the row.
    run_sql(*store, "UPDATE result_cards SET pos_y = 9e999 WHERE id = ?1", first.entries[0].card.id);
    // The card at infinity is left out of the search for the lowest result, so the new row starts
    // level with the generator, as a first dispatch does.
    EXPECT_THAT(ys_of(append({"3:4"})), ElementsAre(80));
}

TEST_F(Ledger, RowMovesDownTogetherUntilEveryCardIsClear) {
    // Reaches the second card of the row only: 900..1300 across, 300..890 down.
    make_generator(900.0, 300.0, "portrait_swap_v1");
    // Seventeen steps reach 80 + 17 * 48 = 896, still short of 890 + 24 = 914; the eighteenth
    // gives 944. The first card, at 556, had nothing in its way and still goes down with the
    // second.
    const auto batch = append({"3:4", "3:4"});
    // Clear means 24 below 890: the first step of 48 from 80 that gets there is 944.
    EXPECT_THAT(ys_of(batch), ElementsAre(944, 944));
    // Making room changes only the height of the row; the columns stay where an unobstructed row
    // has them.
    EXPECT_THAT(xs_of(batch), ElementsAre(556, 868));
}

TEST_F(Ledger, CardsOfOneBatchShareOneRowWhateverTheirHeights) {
    // Mixes tall and wide ratios in no order of height. The columns keep their step of 312 for all
    // four, so the last one is at 1180 + 312 = 1492.
    const auto batch = append({"16:9", "9:16", "4:3", "3:4"});
    EXPECT_THAT(ys_of(batch), ElementsAre(80, 80, 80, 80));
    EXPECT_THAT(xs_of(batch), ElementsAre(556, 868, 1180, 1492));
}

TEST_F(Ledger, RepeatedRatioGivesTwoJobsSideBySide) {
    const auto batch = append({"3:4", "3:4"});
    // Stops the test here if the append came back short, because the next line indexes both
    // entries.
    ASSERT_EQ(batch.entries.size(), 2u);
    // A ratio does not identify a job within its batch: asking twice for 3:4 is two pieces of work
    // and is not merged into one.
    EXPECT_NE(batch.entries[0].job.id, batch.entries[1].job.id);
    EXPECT_THAT(xs_of(batch), ElementsAre(556, 868));
    EXPECT_EQ(count("generation_jobs"), 2);
}

TEST_F(Ledger, RefusedDispatchWritesNothing) {
    struct Case {
        const char* name;
        NewGenerationBatch request;
        StudioError error;
    };
    // Each request has a single flaw: the first names an existing generator but no ratio, the
    // second has a ratio but an unknown generator. The expected error therefore points at one
    // cause.
    const Case cases[] = {
        {"no_ratios", dispatch_of(generator.id, {}), StudioError::validation("请至少勾选 1 个目标封面比例")},
        {"missing_card", dispatch_of("gen_missing", {"3:4"}), StudioError::not_found("生成器卡不存在")},
    };
    // Taken once, ahead of both cases, so anything a refused dispatch left behind would show in
    // its own comparison.
    const auto before = dump_ledger(*store);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(store->append_generation_batch(c.request), Result<AppendedBatch>(fail(c.error)));
        EXPECT_EQ(dump_ledger(*store), before);
    }
}

// ---- Reads ---------------------------------------------------------------------------------

TEST_F(Ledger, StoredJobReadsLeniently) {
    const auto entry = one_entry();
    // Neither value comes from a normal append: the JSON cannot be parsed, and the flag is neither
    // 0 nor 1.
    run_sql(*store, "UPDATE generation_jobs SET params_snapshot_json = '{bad', requires_persona = 7 WHERE id = ?1",
            entry.job.id);
    const auto job = job_of(entry);
    // Params that cannot be parsed read as defaults instead of failing the whole read, so the job
    // stays reachable.
    EXPECT_EQ(job.params, GeneratorCardParams{});
    EXPECT_TRUE(job.requires_persona);
    // An unknown job is a successful read that holds nothing. A missing result card, by contrast,
    // is answered with a not-found error.
    EXPECT_EQ(*store->get_job_record("job_missing"), std::nullopt);
}

TEST_F(Ledger, CardWhoseBatchIsGoneReadsBatchIndexOne) {
    // Uses up index 1, so the card under test starts with index 2 and the fallback to 1 can be
    // told from its real value.
    append({"3:4"});
    const auto second = append({"3:4"}).entries.front();
    EXPECT_EQ(card_of(second).batch_index, 2);
    // With enforcement on, the card's reference to its batch could stop the delete or take the
    // card along. The setting belongs to the connection, so it is switched back on before the card
    // is read.
    run_sql(*store, "PRAGMA foreign_keys = OFF");
    run_sql(*store, "DELETE FROM generation_batches WHERE id = ?1", second.card.batch_id);
    run_sql(*store, "PRAGMA foreign_keys = ON");
    EXPECT_EQ(card_of(second).batch_index, 1);
}

TEST_F(Ledger, DeletingACardKeepsItsJobAndCover) {
    const auto entry = one_entry();
    // The job must succeed before its card is deleted, or there would be no cover whose survival
    // could be checked.
    ASSERT_OK(store->record_job_succeeded(entry.job.id, 1, "/covers/a.png", std::nullopt));
    ASSERT_OK(store->delete_result_card(entry.card.id));
    EXPECT_EQ(store->get_result_card(entry.card.id), Result<ResultCard>(fail(StudioError::not_found("结果卡不存在"))));
    EXPECT_EQ(count("generation_jobs"), 1);
    EXPECT_EQ(count("history_covers"), 1);
    // Deleting is repeatable: a card already gone, or an id that never existed, still answers
    // success.
    EXPECT_OK(store->delete_result_card(entry.card.id));
    EXPECT_OK(store->delete_result_card("res_never_was"));
}

// ---- Attempt-guarded writes ----------------------------------------------------------------

TEST_F(Ledger, ProgressMovesJobAndCardTogether) {
    const auto entry = one_entry();
    const auto uploading = store->record_job_progress(entry.job.id, 1, "uploading", std::nullopt);
    ASSERT_OK(uploading);
    // The answer has two layers: the outer one says that the call itself worked, the inner one
    // holds the card as it is after the write, or nothing when no card was updated.
    ASSERT_TRUE(uploading->has_value());
    EXPECT_EQ((*uploading)->status, "uploading");
    EXPECT_EQ((*uploading)->revision, 2);
    EXPECT_EQ((*uploading)->task_id, std::nullopt);

    const auto generating = store->record_job_progress(entry.job.id, 1, "generating", "task_1");
    ASSERT_TRUE(generating.has_value() && generating->has_value());
    EXPECT_EQ((*generating)->task_id, "task_1");
    EXPECT_EQ((*generating)->revision, 3);
    EXPECT_EQ(job_of(entry).task_id, "task_1");
    // Without a task id the stored one stays.
    const auto again = store->record_job_progress(entry.job.id, 1, "generating", std::nullopt);
    // The returned card shows the stored task id, not the missing argument of this call.
    EXPECT_EQ((*again)->task_id, "task_1");
    EXPECT_EQ(job_of(entry).task_id, "task_1");
    // The answer matches a fresh read of the card, so a caller can use it without reading again.
    EXPECT_EQ(card_of(entry), **again);
}

TEST_F(Ledger, FailureWritesStatusAndErrorAndKeepsTheTask) {
    const auto entry = one_entry();
    ASSERT_OK(store->record_job_progress(entry.job.id, 1, "generating", "task_1"));
    const auto failed = store->record_job_failed(entry.job.id, 1, "TASK_FAILED", "生成失败");
    ASSERT_TRUE(failed.has_value() && failed->has_value());
    EXPECT_EQ((*failed)->status, "failed");
    EXPECT_EQ((*failed)->error_code, "TASK_FAILED");
    EXPECT_EQ((*failed)->error_message, "生成失败");
    EXPECT_EQ((*failed)->task_id, "task_1");
    // The new card starts at 1, the progress write makes it 2 and the failure 3.
    EXPECT_EQ((*failed)->revision, 3);
    // In SQL a NULL operand makes the whole joined text NULL, so this one comparison also proves
    // that all three columns are set on the job row.
    EXPECT_EQ(job_text(entry, "error_code || '/' || error_message || '/' || status"), "TASK_FAILED/生成失败/failed");
    // A later progress write of the same attempt clears the error again, on both rows.
    const auto resumed = store->record_job_progress(entry.job.id, 1, "generating", std::nullopt);
    EXPECT_EQ((*resumed)->error_code, std::nullopt);
    // The card was checked through the answer above; this looks at the job row itself, where the
    // test for NULL reads as 1.
    EXPECT_EQ(query_int(*store, "SELECT error_code IS NULL FROM generation_jobs WHERE id = ?1", entry.job.id), 1);
}

TEST_F(Ledger, SuccessRecordsTheCoverOnJobCardAndHistory) {
    const auto entry = one_entry();
    // Called on a job that is still queued: success is guarded by the attempt number and needs no
    // progress write first.
    const auto done = store->record_job_succeeded(entry.job.id, 1, "/data/covers/a.png", "导出失败");
    ASSERT_OK(done);
    ASSERT_TRUE(done->has_value());
    // The bindings refer into done, which must outlive them. The card is itself optional, because
    // it may have been deleted while the job ran.
    const auto& [card, cover] = **done;
    EXPECT_TRUE(cover.id.starts_with("hist_"));
    EXPECT_EQ(cover.project_id_snapshot, project);
    EXPECT_EQ(cover.project_name_snapshot, "账本");
    EXPECT_EQ(cover.workflow_id, kRecreateWorkflowId);
    EXPECT_EQ(cover.aspect_ratio, "3:4");
    EXPECT_EQ(cover.quality_tier, "2K");
    EXPECT_EQ(cover.title_snapshot, "新品发布");
    EXPECT_EQ(cover.local_file_path, "/data/covers/a.png");
    EXPECT_EQ(cover.export_warning, "导出失败");
    ASSERT_TRUE(card.has_value());
    EXPECT_EQ(card->status, "succeeded");
    EXPECT_EQ(card->history_cover_id, cover.id);
    EXPECT_EQ(card->local_file_path, "/data/covers/a.png");
    EXPECT_EQ(card->export_warning, "导出失败");
    EXPECT_EQ(card->revision, 2);
    // The job row repeats the cover's id, path and warning, so the outcome can still be read from
    // the job once the card is gone.
    EXPECT_EQ(job_text(entry, "status || '|' || history_cover_id || '|' || local_file_path || '|' || export_warning"),
              "succeeded|" + cover.id + "|/data/covers/a.png|导出失败");
    // Compares the stored history row with the cover that was returned, so a field filled in only
    // in the answer would be noticed.
    EXPECT_EQ(query_text(*store,
                         "SELECT project_id_snapshot || '|' || project_name_snapshot || '|' || workflow_id || '|' || "
                         "aspect_ratio || '|' || quality_tier || '|' || title_snapshot || '|' || local_file_path || "
                         "'|' || export_warning || '|' || created_at FROM history_covers WHERE id = ?1",
                         cover.id),
              project + "|账本|" + std::string(kRecreateWorkflowId) + "|3:4|2K|新品发布|/data/covers/a.png|导出失败|" +
                  std::to_string(cover.created_at));
}

TEST_F(Ledger, SuccessWithoutWarningStoresNullEverywhere) {
    const auto entry = one_entry();
    const auto done = store->record_job_succeeded(entry.job.id, 1, "/covers/a.png", std::nullopt);
    ASSERT_TRUE(done.has_value() && done->has_value());
    EXPECT_EQ((*done)->cover.export_warning, std::nullopt);
    // One job has run in a fresh store, so each table holds one row and the sum is 1 + 1 + 1 = 3.
    // An empty string in place of NULL in any of them would bring it down to 2.
    EXPECT_EQ(query_int(*store,
                        "SELECT (SELECT COUNT(*) FROM generation_jobs WHERE export_warning IS NULL) + "
                        "(SELECT COUNT(*) FROM result_cards WHERE export_warning IS NULL) + "
                        "(SELECT COUNT(*) FROM history_covers WHERE export_warning IS NULL)"),
              3);
}

// A write for an attempt that a claim has replaced, or for a job that does not exist, changes
// nothing at all and answers none.
TEST_F(Ledger, OutdatedOrUnknownWritesChangeNothing) {
    const auto entry = one_entry();
    // A network failure that already has its task is a state the claim below accepts. The claim
    // keeps the job id and raises the attempt from 1 to 2.
    fail_entry(entry, "task_1", "NETWORK_RETRYABLE");
    ASSERT_OK(store->claim_retry_attempt(entry.card.id));  // now attempt 2

    struct Case {
        const char* name;
        std::string job_id;
        std::int64_t attempt;
    };
    // The numbers lie on either side of the current attempt, so the guard has to test for
    // equality: accepting anything up to 2, or anything from 2 on, would let one of them through.
    // The missing job uses attempt 2, which leaves its id as the only mismatch.
    const Case cases[] = {
        {"old_attempt", entry.job.id, 1}, {"future_attempt", entry.job.id, 3}, {"missing_job", "job_missing", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = dump_ledger(*store);
        // A late write is answered with success and no card, not with an error, so a worker whose
        // attempt was replaced does not see a failure.
        EXPECT_EQ(store->record_job_progress(c.job_id, c.attempt, "uploading", "task_other"),
                  Result<std::optional<ResultCard>>(std::nullopt));
        EXPECT_EQ(store->record_job_failed(c.job_id, c.attempt, "TASK_FAILED", "x"),
                  Result<std::optional<ResultCard>>(std::nullopt));
        EXPECT_EQ(store->record_job_succeeded(c.job_id, c.attempt, "/covers/stale.png", std::nullopt),
                  Result<std::optional<RecordedSuccess>>(std::nullopt));
        // A single comparison covers the three writes above, including the task id, error and
        // cover path they tried to store.
        EXPECT_EQ(dump_ledger(*store), before);
    }
    EXPECT_EQ(count("history_covers"), 0);
}

TEST_F(Ledger, JobOfADeletedCardStillRecordsItsOutcome) {
    const auto failing = one_entry();
    // A second job is needed because the first one ends in failure and this one has to end in
    // success.
    const auto succeeding = one_entry();
    ASSERT_OK(store->delete_result_card(failing.card.id));
    ASSERT_OK(store->delete_result_card(succeeding.card.id));

    // None is returned because there is no card to hand back, yet the job row is updated, as the
    // next check shows. An empty answer alone therefore does not mean that the write was ignored.
    EXPECT_EQ(store->record_job_progress(failing.job.id, 1, "generating", "task_f"),
              Result<std::optional<ResultCard>>(std::nullopt));
    EXPECT_EQ(job_text(failing, "status || '/' || task_id"), "generating/task_f");
    EXPECT_EQ(store->record_job_failed(failing.job.id, 1, "TASK_FAILED", "x"),
              Result<std::optional<ResultCard>>(std::nullopt));
    EXPECT_EQ(job_text(failing, "status || '/' || error_code"), "failed/TASK_FAILED");

    // Unlike the two writes above, success still answers with a record when the card is gone,
    // since there is a new cover to report; only its card part is empty.
    const auto done = store->record_job_succeeded(succeeding.job.id, 1, "/covers/b.png", std::nullopt);
    ASSERT_TRUE(done.has_value() && done->has_value());
    EXPECT_EQ((*done)->card, std::nullopt);
    EXPECT_EQ(job_text(succeeding, "status || '/' || history_cover_id"), "succeeded/" + (*done)->cover.id);
    EXPECT_EQ(count("history_covers"), 1);
}

// The page orders card updates by revision: each change of state adds exactly one, a move none.
TEST_F(Ledger, RevisionCountsStateChangesAndNotMoves) {
    const auto entry = one_entry();
    // Reads the card from the store at each call, because the one inside entry stays at revision
    // 1.
    const auto revision = [&] { return card_of(entry).revision; };
    ASSERT_OK(store->record_job_progress(entry.job.id, 1, "uploading", std::nullopt));
    EXPECT_EQ(revision(), 2);
    // Moves the card by hand and then through the automatic layout; both change its position and
    // leave the revision at 2.
    ASSERT_OK(store->save_canvas_layout(project, std::nullopt,
                                        std::vector<NodePositionPatch>{{entry.card.id, "result", 10, 20}}));
    ASSERT_OK(store->auto_arrange_project(project));
    EXPECT_EQ(revision(), 2);
    ASSERT_OK(store->record_job_progress(entry.job.id, 1, "generating", "task_1"));
    ASSERT_OK(store->record_job_failed(entry.job.id, 1, "NETWORK_RETRYABLE", "网络中断"));
    // The generating write made it 3 and the failure 4.
    EXPECT_EQ(revision(), 4);
    // A claim counts as a change of state too, because it starts a new attempt on the same card.
    ASSERT_OK(store->claim_retry_attempt(entry.card.id));
    EXPECT_EQ(revision(), 5);
    // The attempt is 2 here because of the claim. With 1 the write would be ignored and the
    // revision would stay at 5.
    ASSERT_OK(store->record_job_succeeded(entry.job.id, 2, "/covers/c.png", std::nullopt));
    EXPECT_EQ(revision(), 6);
}

// ---- Lookup indexes -------------------------------------------------------------------------

std::vector<std::string> lookup_indexes(WorkspaceStore& store) {
    auto guard = store.lock_conn();
    EXPECT_TRUE(guard.has_value());
    std::vector<std::string> names;
    // The name pattern leaves out the indexes SQLite creates for itself, whose names begin with
    // sqlite_. Sorting by name makes two lists comparable element by element.
    auto select = db::Statement::prepare(
        guard->conn(), "SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_%' ORDER BY name");
    EXPECT_TRUE(select.has_value());
    while (select && select->step().value_or(false)) names.push_back(select->column_text(0));
    return names;
}

// A file made without the indexes (by the schema as first written) gets them at open and keeps
// every row as it was.
TEST_F(Ledger, OpenAddsTheLookupIndexesToAFileWithoutThem) {
    // Gives the tables some rows, so the comparison after reopening has contents to protect.
    append({"3:4", "9:16"});
    // The expected list comes from the store itself, so an index added to the schema later needs
    // no change here.
    const auto created = lookup_indexes(*store);
    // Makes sure that the list holds a known name. If it were empty, the comparison at the end
    // would pass without proving anything.
    EXPECT_THAT(created, ::testing::Contains("idx_result_cards_job_id"));
    for (const auto& name : created) run_sql(*store, "DROP INDEX " + name);
    ASSERT_THAT(lookup_indexes(*store), ::testing::IsEmpty());
    // Taken once the indexes are gone and before the store is closed, so the reopening is the only
    // step between the two dumps.
    const auto rows = dump_ledger(*store);
    // Lets go of the fixture's store first, so the open below works on the data root anew.
    store.reset();

    auto reopened = WorkspaceStore::open(root());
    ASSERT_OK(reopened);
    // Puts the reopened store into the fixture, so later use of store, the fixture's own included,
    // reaches the new one.
    store = *reopened;
    EXPECT_EQ(lookup_indexes(*store), created);
    EXPECT_EQ(dump_ledger(*store), rows);
}

}  // namespace
}  // namespace lumacrest::test
