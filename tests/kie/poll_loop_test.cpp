/*
 * Drives poll_until_settled with a scripted gateway, then checks what the store, the event sink
 * and the runtime's list of sleeps hold afterwards. SetUp leaves a job at attempt 1 with its task
 * id stored, and a test queues the query or download answers it needs before it calls poll. Once
 * the queue is empty the gateway answers with success, so a test scripts just what comes before
 * that. Tests about a change in mid-flight hold a gateway call or a sleep, run the loop on a
 * second thread and join it before they read results. The tests at the end call the auto-export
 * file writer directly.
 */
#include "kie/auto_export.h"
#include "kie/generation_orchestrator.h"
#include "delivery/image_gate.h"
#include "kie/task_outcome_printers.h"
#include "support/engine/engine_fixture.h"
#include "support/image_fixtures.h"
#include "workspace/vocabulary.h"

#include <fstream>
#include <thread>

namespace lumacrest::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

constexpr std::string_view kTaskId = "task-poll-1";
// The expected sleeps in these tests are all multiples of this interval.
const nanoseconds kInterval = milliseconds(2500);

QueryTaskError retryable(std::string message) { return QueryTaskError::retryable(std::move(message)); }

// A job whose remote task exists and is "generating", and the loop that polls it.
class PollLoop : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        card = make_card();
        // One aspect ratio gives one card with one job, so front() below is the whole batch.
        auto appended = store->append_generation_batch({.generator_card_id = card.id,
                                                        .workflow_id = card.workflow_id,
                                                        .requires_persona = true,
                                                        .quality_tier = "2K",
                                                        .bound_model = std::string(kDefaultModelId),
                                                        .resolution = "2K",
                                                        .prompt_snapshot = "cover prompt",
                                                        .params = card.params,
                                                        .aspect_ratios = {"3:4"}});
        ASSERT_OK(appended);
        entry = appended->entries.front();
        // Brings attempt 1 to the point where polling starts, with the task id on record.
        ASSERT_OK(store->record_job_progress(entry.job.id, 1, kStatusGenerating, std::string(kTaskId)));
    }

    // Runs the loop on the calling thread and returns when it has ended. Pass false for stored
    // when the job's row does not hold the task id yet.
    void poll(std::int64_t attempt = 1, bool stored = true) {
        engine->poll_until_settled(entry.job.id, std::string(kTaskId), std::string(kTestApiKey), attempt, stored);
    }

    // Two things can be absent, the read's result and the row inside it, so both are checked
    // before the double dereference. A helper that returns a value cannot use ASSERT and answers
    // an empty record after the reported failure.
    GenerationJobRecord job() const {
        const auto read = store->get_job_record(entry.job.id);
        EXPECT_TRUE(read && *read);
        return read && *read ? **read : GenerationJobRecord{};
    }
    ResultCard result_card() const {
        const auto read = store->get_result_card(entry.card.id);
        EXPECT_OK(read);
        return read ? *read : ResultCard{};
    }

    // Checks the traits the failures have in common: the stored card, its announcement, an
    // untouched history and the kept task id.
    void expect_failed(std::string_view code, std::string_view message) const {
        const ResultCard stored = result_card();
        EXPECT_EQ(stored.status, kStatusFailed);
        // An empty code has to be stored as an empty string. Here optional("") and nullopt are
        // different values.
        EXPECT_EQ(stored.error_code, std::optional<std::string>(code));
        EXPECT_EQ(stored.error_message, std::optional<std::string>(message));
        // The failure is announced with the card as stored.
        const auto cards = sink->cards();
        ASSERT_FALSE(cards.empty());
        // Compares with the last card, because a test that polls several times gathers cards from
        // the earlier rounds too.
        EXPECT_EQ(cards.back(), stored);
        EXPECT_TRUE(sink->history().empty());
        // The task stays the job's, so a retry polls it again without a new charge.
        EXPECT_EQ(job().task_id, std::optional<std::string>(kTaskId));
    }

    // Written past the settings' own checks: the folder the user chose may vanish or turn into
    // something else after it was saved.
    void enable_auto_export(const std::string& folder) {
        run_sql(*store, "UPDATE app_settings SET auto_export_enabled = 1, auto_export_dir = ?1", folder);
    }

    GeneratorCard card;
    // A snapshot from the time the batch was appended. The tests take ids from it and read status
    // and attempt afresh from the store.
    LedgerEntry entry;
};

TEST_F(PollLoop, ASuccessSavesTheCoverAndAnnouncesTheCardThenTheHistory) {
    // One running answer, then the gateway's unscripted success, so the loop goes through two
    // cycles.
    gateway->script_query(TaskPoll::Running{});
    poll();
    const ResultCard stored = result_card();
    EXPECT_EQ(stored.status, kStatusSucceeded);
    ASSERT_TRUE(stored.local_file_path.has_value());
    const fs::path cover = *stored.local_file_path;
    EXPECT_EQ(cover.parent_path(), root() / "covers");
    EXPECT_TRUE(cover.filename().string().starts_with("cover_"));
    EXPECT_EQ(cover.extension(), ".png");
    // The name is "cover_" and 32 more characters, 38 in all before the extension.
    EXPECT_EQ(cover.stem().string().size(), std::string("cover_").size() + 32);
    EXPECT_TRUE(fs::exists(cover));

    const auto events = sink->events();
    // Exactly two events, and the order counts: whoever hears of the new history entry has already
    // been sent the finished card.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(std::get<ResultCard>(events[0]), stored);
    const auto& added = std::get<HistoryCoverAddedEvent>(events[1]);
    EXPECT_TRUE(added.result_card_present);
    EXPECT_EQ(added.export_warning, std::nullopt);
    EXPECT_EQ(added.cover.local_file_path, *stored.local_file_path);
    // The first query comes one interval after the start.
    EXPECT_EQ(runtime->sleeps(), (std::vector<nanoseconds>{kInterval, kInterval}));
    // Running at the first query and success at the second, with one sleep before each. The
    // download that works at once adds no sleep.
    EXPECT_EQ(gateway->count(GatewayCall::QueryTask), 2u);
}

TEST_F(PollLoop, RetryableQueriesBackOffAndTheFifthInARowGivesUp) {
    // Four failures in a row are one short of the limit, so the loop has to survive them.
    for (int i = 1; i <= 4; ++i) gateway->script_query(std::unexpected(retryable("busy " + std::to_string(i))));
    gateway->script_query(TaskPoll::Running{});  // resets the count
    // Counted from zero after the running answer, so "busy 9" is the fifth in a row and the one
    // quoted in the message.
    for (int i = 5; i <= 9; ++i) gateway->script_query(std::unexpected(retryable("busy " + std::to_string(i))));
    poll();
    expect_failed("NETWORK_RETRYABLE",
                  "网络波动导致轮询中断（busy 9）；点击「重试此尺寸」将继续查询原任务，不会重复扣积分");
    // A cycle sleeps one interval before its query, and the nth failure in a row adds n intervals
    // after it. Failures one to four thus give i, 2i, 3i and 4i, each followed by the i of the
    // next cycle. The fifth ends the loop with no further sleep.
    const nanoseconds i = kInterval;
    EXPECT_EQ(runtime->sleeps(), (std::vector<nanoseconds>{i, i, i, 2 * i, i, 3 * i, i, 4 * i, i,  // four, then running
                                                           i, i, i, 2 * i, i, 3 * i, i, 4 * i, i}));
    // Four failures, one running answer and five more failures.
    EXPECT_EQ(gateway->count(GatewayCall::QueryTask), 10u);
}

TEST_F(PollLoop, FinalOutcomesOfAQuery) {
    struct Case {
        const char* name;
        std::expected<TaskPoll, QueryTaskError> outcome;
        std::string code;
        std::string message;
    };
    // A fatal error is stored under the code of its kind with its full text, so the network one
    // carries its prefix. The service's own verdict goes in word for word, even when its code is
    // empty.
    const Case cases[] = {
        {"fatal key error",
         std::unexpected(
             QueryTaskError::fatal(StudioError::api_key_missing("Kie API Key 鉴权失效，请核对 Key 后重试"))),
         "API_KEY_MISSING", "Kie API Key 鉴权失效，请核对 Key 后重试"},
        {"fatal network error", std::unexpected(QueryTaskError::fatal(StudioError::network("代理不可用"))),
         "NETWORK_ERROR", "网络请求失败：代理不可用"},
        {"the service's own verdict", TaskPoll::Failed{"CONTENT_FILTERED", "图片触发风控"}, "CONTENT_FILTERED",
         "图片触发风控"},
        {"a fail code as it is", TaskPoll::Failed{"", "生图失败：x"}, "", "生图失败：x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case polls a fresh attempt of the same job.
        ASSERT_OK(store->record_job_failed(entry.job.id, job().attempt_seq, "NETWORK_RETRYABLE", "x"));
        // The claim moves the job to a new attempt, from 1 to 2 in the first case, so the previous
        // case's failure does not stand in the way.
        const auto claim = store->claim_retry_attempt(entry.card.id);
        ASSERT_OK(claim);
        gateway->script_query(c.outcome);
        // The attempt is read again after the claim. A loop started under the old number would be
        // out of date and write nothing.
        poll(job().attempt_seq);
        expect_failed(c.code, c.message);
    }
}

TEST_F(PollLoop, ATaskThatStaysRunningTimesOutAfterTheLastCycle) {
    OrchestratorOptions options;
    options.runtime = runtime;
    auto short_engine = GenerationOrchestrator::create(store, memory_vault.vault(), gateway, sink,
                                                       source_resource_root(), std::move(options));
    ASSERT_OK(short_engine);
    // Each cycle needs its own running answer, because an unscripted query would succeed and end
    // the loop early.
    for (std::size_t i = 0; i < kMaxPollAttempts; ++i) gateway->script_query(TaskPoll::Running{});
    (*short_engine)->poll_until_settled(entry.job.id, std::string(kTaskId), std::string(kTestApiKey), 1);
    // A timeout is kept as a retryable failure with the task id in place, so a later retry can go
    // on asking for the same task.
    expect_failed("NETWORK_RETRYABLE", "生图等待超时；点击「重试此尺寸」可继续查询该任务结果（不重复扣积分）");
    EXPECT_EQ(gateway->count(GatewayCall::QueryTask), kMaxPollAttempts);
    // No query reported success, so there was nothing to fetch.
    EXPECT_EQ(gateway->count(GatewayCall::Download), 0u);
}

TEST_F(PollLoop, UnreadableSettingsFailTheJob) {
    run_sql(*store, "DROP TABLE app_settings");
    poll();
    const ResultCard stored = result_card();
    EXPECT_EQ(stored.status, kStatusFailed);
    EXPECT_EQ(stored.error_code, std::optional<std::string>("STORAGE_ERROR"));
    // The settings are read before the first query, so the failure comes without a single question
    // to the service.
    EXPECT_EQ(gateway->count(GatewayCall::QueryTask), 0u);
}

TEST_F(PollLoop, DownloadsAreTriedThreeTimes) {
    gateway->script_download(std::unexpected(retryable("reset 1")));
    gateway->script_download(std::unexpected(retryable("reset 2")));
    poll();
    EXPECT_EQ(result_card().status, kStatusSucceeded);
    // The first interval belongs to the query. The two failed downloads then wait one and two
    // intervals, and the third try succeeds.
    EXPECT_EQ(runtime->sleeps(), (std::vector<nanoseconds>{kInterval, kInterval, 2 * kInterval}));
}

TEST_F(PollLoop, ThreeFailedDownloadsLeaveTheTaskToRetryForFree) {
    // The message quotes the last reason alone, "reset 3".
    for (int i = 1; i <= 3; ++i) gateway->script_download(std::unexpected(retryable("reset " + std::to_string(i))));
    poll();
    expect_failed("NETWORK_RETRYABLE",
                  "图片已在云端生成完毕，但下载至本机超时（reset 3）；点击「重试此尺寸」将直接免费重新下载，不扣积分");
    // Also after the third attempt.
    EXPECT_EQ(runtime->sleeps(), (std::vector<nanoseconds>{kInterval, kInterval, 2 * kInterval, 3 * kInterval}));
}

TEST_F(PollLoop, AFinalDownloadFailureStopsAtOnce) {
    // A fatal error skips the further tries that a retryable one gets. The image may be gone for
    // good, as with this 404.
    gateway->script_download(
        std::unexpected(QueryTaskError::fatal(StudioError::network("下载生成结果图失败（HTTP 404）"))));
    poll();
    expect_failed("NETWORK_ERROR", "网络请求失败：下载生成结果图失败（HTTP 404）");
    EXPECT_EQ(gateway->count(GatewayCall::Download), 1u);
}

TEST_F(PollLoop, BytesThatAreNoImageAreRefused) {
    const ImageBytes text{'p', 'l', 'a', 'i', 'n', ' ', 't', 'e', 'x', 't', ' ', 'o', 'n', 'l', 'y'};
    gateway->script_download(text);
    poll();
    // The expected text comes from the image gate itself, so the test follows its wording.
    expect_failed("VALIDATION_ERROR", validate_and_inspect_image_bytes(text).error().to_string());
    // The bytes are checked before anything is written, so no file is left behind.
    EXPECT_TRUE(fs::is_empty(root() / "covers"));
}

TEST_F(PollLoop, ACoverThatCannotBeWrittenFailsTheJob) {
    fs::remove_all(root() / "covers");
    // A plain file in the folder's place makes the write fail with "Not a directory". The
    // temporary stream closes at the end of this statement, so the file is there before the poll.
    std::ofstream(root() / "covers") << "a file where the folder should be";
    poll();
    expect_failed("STORAGE_ERROR", "写入本地封面文件失败：Not a directory");
}

TEST_F(PollLoop, ASuccessThatCannotBeRecordedFailsTheJob) {
    // The trigger stops inserts into history_covers and nothing else, so the failure can still be
    // recorded on the card. The message raised here is the one the card must show.
    run_sql(*store,
            "CREATE TRIGGER refuse_covers BEFORE INSERT ON history_covers "
            "BEGIN SELECT RAISE(ABORT, 'history is read-only'); END");
    poll();
    expect_failed("STORAGE_ERROR", "本地存储读写异常：history is read-only");
}

TEST_F(PollLoop, ASecondRoutineForTheSameAttemptDoesNothing) {
    // Takes the place of a routine already polling this job and attempt. The second one must leave
    // without a query, a sleep or an event of its own.
    ASSERT_TRUE(engine->enter_poll(entry.job.id, 1));
    poll();
    EXPECT_EQ(gateway->calls().size(), 0u);
    EXPECT_TRUE(sink->events().empty());
    // Once the pair is given back, the same call runs to success, which shows that the entry alone
    // had turned it away.
    engine->leave_poll(entry.job.id, 1);
    poll();
    EXPECT_EQ(result_card().status, kStatusSucceeded);
}

TEST_F(PollLoop, ADeletedCardStillGetsItsCoverIntoTheHistory) {
    // The card goes before the poll starts, while the job and its task stay.
    ASSERT_OK(store->delete_result_card(entry.card.id));
    poll();
    const auto events = sink->events();
    // With no card left to announce, the history entry is the one event, and it says that the card
    // is absent.
    ASSERT_EQ(events.size(), 1u);
    const auto& added = std::get<HistoryCoverAddedEvent>(events[0]);
    EXPECT_FALSE(added.result_card_present);
    EXPECT_TRUE(fs::exists(added.cover.local_file_path));
    // The job is settled as well, so the finished task is not taken for one still under way.
    EXPECT_EQ(job().status, kStatusSucceeded);
}

TEST_F(PollLoop, ASupersededAttemptWritesNothing) {
    // Set before the thread starts, so the first query is certain to be caught.
    gateway->hold(GatewayCall::QueryTask);
    std::thread old_routine([&] { poll(1); });
    // Waits until the old routine is inside its query. It began while attempt 1 was current and
    // has to notice the change when the answer arrives.
    ASSERT_TRUE(gateway->wait_until_held(GatewayCall::QueryTask, 1));
    // The user retried meanwhile: the job is under attempt 2 now.
    ASSERT_OK(store->record_job_failed(entry.job.id, 1, "NETWORK_RETRYABLE", "x"));
    ASSERT_OK(store->claim_retry_attempt(entry.card.id));
    // Counted after the retry and before the release, so a difference can come from the old
    // routine alone.
    const std::size_t events_before = sink->events().size();
    gateway->release(GatewayCall::QueryTask);
    old_routine.join();
    EXPECT_EQ(sink->events().size(), events_before);
    EXPECT_EQ(job().attempt_seq, 2);
    // The old routine's query would have succeeded. That result must not settle attempt 2, which
    // stays under way.
    EXPECT_EQ(job().status, kStatusGenerating);
}

TEST_F(PollLoop, ShutdownEndsTheLoopWithoutAWrite) {
    // The loop sleeps before its first query, so it stops here before it has called the gateway.
    runtime->hold_sleeps();
    std::thread routine([&] { poll(); });
    ASSERT_TRUE(runtime->wait_until_sleeping(1));
    runtime->shut_down();
    routine.join();
    EXPECT_EQ(gateway->calls().size(), 0u);
    EXPECT_TRUE(sink->events().empty());
    // The job is left as generating and not marked failed, because shutdown says nothing about the
    // remote task.
    EXPECT_EQ(job().status, kStatusGenerating);
}

TEST_F(PollLoop, ATaskIdThatWasNotStoredGoesInWithTheOutcome) {
    // The id could not be written when the task was created.
    run_sql(*store, "UPDATE generation_jobs SET task_id = NULL WHERE id = ?1", entry.job.id);
    gateway->script_query(TaskPoll::Failed{"TASK_FAILED", "生图失败：x"});
    // With false the loop writes the task id together with the outcome. Without it the failed job
    // would have no task for a later retry to ask about.
    poll(1, false);
    EXPECT_EQ(job().task_id, std::optional<std::string>(kTaskId));
    EXPECT_EQ(job().status, kStatusFailed);
}

TEST_F(PollLoop, AutoExportWritesACopyUnderAFreeName) {
    const fs::path folder = m_dir.path() / "exports";
    // The blanks round the stored folder are cut before use.
    enable_auto_export("  " + folder.string() + " ");
    poll();
    const auto added = sink->history();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].export_warning, std::nullopt);
    std::vector<fs::path> copies;
    // The test does not create this folder, so listing it also shows that the export made it.
    for (const auto& file : fs::directory_iterator(folder)) copies.push_back(file.path());
    ASSERT_EQ(copies.size(), 1u);
    // The title snapshot and the ratio name the copy.
    EXPECT_TRUE(copies[0].filename().string().starts_with("三分钟看懂_3x4_")) << copies[0];
    EXPECT_EQ(copies[0].extension(), ".png");
}

TEST_F(PollLoop, AnExportFolderThatCannotBeMadeOnlyWarns) {
    // A file as the parent of the export folder makes its creation fail with "Not a directory".
    std::ofstream(m_dir.path() / "blocker") << "x";
    enable_auto_export((m_dir.path() / "blocker" / "exports").string());
    poll();
    const ResultCard stored = result_card();
    EXPECT_EQ(stored.status, kStatusSucceeded);
    // The cover is already saved when the copy fails, so the job succeeds and the trouble travels
    // as a warning, both on the stored card and in the history event.
    const std::string warning = "原图已存入软件历史库，但同步至自动导出目录失败：Not a directory";
    EXPECT_EQ(stored.export_warning, std::optional<std::string>(warning));
    ASSERT_EQ(sink->history().size(), 1u);
    EXPECT_EQ(sink->history()[0].export_warning, std::optional<std::string>(warning));
}

TEST_F(PollLoop, ABlankExportFolderWritesNothing) {
    // Auto export is switched on here, but a folder of blanks, the ideographic space included,
    // counts as none. It leads to no warning either.
    enable_auto_export(" \u3000");
    poll();
    EXPECT_EQ(result_card().export_warning, std::nullopt);
    EXPECT_EQ(result_card().status, kStatusSucceeded);
}

TEST_F(PollLoop, AStaleAttemptWritesNoExportCopy) {
    const fs::path folder = m_dir.path() / "exports";
    enable_auto_export(folder.string());
    // Held at the download and not at the query, so the attempt is still current when the task
    // reports success and goes out of date while the bytes are on their way.
    gateway->hold(GatewayCall::Download);
    std::thread old_routine([&] { poll(1); });
    ASSERT_TRUE(gateway->wait_until_held(GatewayCall::Download, 1));
    ASSERT_OK(store->record_job_failed(entry.job.id, 1, "NETWORK_RETRYABLE", "x"));
    ASSERT_OK(store->claim_retry_attempt(entry.card.id));
    gateway->release(GatewayCall::Download);
    old_routine.join();
    // A missing folder and an empty one are both accepted. The exists check comes first because
    // is_empty throws for a path that is not there.
    EXPECT_FALSE(fs::exists(folder) && !fs::is_empty(folder));
    EXPECT_TRUE(sink->history().empty());
}

class AutoExportFile : public ::testing::Test {
protected:
    TempDir m_dir;
};

TEST_F(AutoExportFile, ATakenNameGetsSixHexDigitsAndTheOldFileStays) {
    // Neither level exists beforehand, so the first write also has to create the whole path.
    const fs::path folder = m_dir.path() / "a" / "b";
    const ImageBytes first{1, 2, 3};
    const ImageBytes second{4, 5};
    const auto written = write_unique_auto_export_file(folder, "封面_3x4_000001.png", "png", first);
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, folder / "封面_3x4_000001.png");
    const auto again = write_unique_auto_export_file(folder, "封面_3x4_000001.png", "png", second);
    ASSERT_TRUE(again);
    const std::string name = again->filename().string();
    EXPECT_TRUE(name.starts_with("封面_3x4_000001_")) << name;
    // After the added underscore come six digits and the four characters of ".png". Both sides
    // count UTF-8 bytes, so the Chinese part adds the same to each.
    EXPECT_EQ(name.size(), std::string("封面_3x4_000001_").size() + 6 + 4);
    // The first file still holds its own bytes, so the second write neither replaced it nor added
    // to it.
    EXPECT_EQ(read_file_bytes(folder / "封面_3x4_000001.png"), Result<Bytes>(first));
    EXPECT_EQ(read_file_bytes(*again), Result<Bytes>(second));
}

// The taken name has no ".png" to cut off, so all of "cover" stays in front of the underscore and
// the extension is added at the end.
TEST_F(AutoExportFile, ANameWithoutTheExtensionKeepsItsWholeStem) {
    ASSERT_TRUE(write_unique_auto_export_file(m_dir.path(), "cover", "png", ImageBytes{1}));
    const auto again = write_unique_auto_export_file(m_dir.path(), "cover", "png", ImageBytes{2});
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->filename().string().starts_with("cover_"));
    EXPECT_EQ(again->extension(), ".png");
}

// The writer creates the folder it is given, not one named inside the file name, so opening
// "missing/a.png" fails with no_such_file_or_directory.
TEST_F(AutoExportFile, AnotherFailureIsAnsweredAtOnce) {
    // Not "exists": no other name is tried.
    const auto written = write_unique_auto_export_file(m_dir.path(), "missing/a.png", "png", ImageBytes{1});
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), std::errc::no_such_file_or_directory);
    // The failed write leaves neither a file nor a folder behind.
    EXPECT_TRUE(fs::is_empty(m_dir.path()));
}

}  // namespace
}  // namespace lumacrest::test
