/*
 * Drives the engine's retry and resume calls over jobs that were put into the store as failed,
 * then compares three records of what happened: the stored job and card, the calls the gateway
 * received and the events the sink recorded. Taking up a failed job raises its attempt_seq by one,
 * and the expectations use this to tell a claimed job from an untouched one. Most of the work runs
 * in the background after the call returns, so results are read only once wait_until_idle has
 * succeeded. Where the state in between matters, the gateway's queries are held first and released
 * later.
 */
#include "kie/generation_orchestrator.h"

#include "support/engine/engine_fixture.h"
#include "support/engine/failed_jobs.h"
#include "workspace/vocabulary.h"

#include <filesystem>
#include <ranges>

namespace lumacrest::test {
namespace {

// Compared as a whole message, so a change of wording in the engine has to be made here as well.
constexpr std::string_view kNotRetryable = "仅失败状态的结果卡可执行重试（当前任务正在处理或已完成）";

class RetryAndResume : public EngineTest {
protected:
    // An override replaces the base SetUp, so the base one is called by name; without that call
    // the engine fixture's own set-up would be skipped.
    void SetUp() override {
        EngineTest::SetUp();
        generator = make_card();
    }

    // Without a task_id the job has failed with no task to poll. The returned entry is a snapshot
    // taken before any retry, and the tests measure later attempts and revisions against it.
    LedgerEntry failed_job(std::string_view code, const std::optional<std::string>& task_id = std::nullopt) {
        return dispatch_failed_job(*store, generator, code, task_id);
    }

    // The task ids the service was asked about, in order.
    std::vector<std::string> queried_tasks() const {
        // The gateway's log grows for the whole test, so a test that loops over several cases
        // compares this list with its length before the step.
        std::vector<std::string> ids;
        for (const auto& call : gateway->calls())
            if (call.call == GatewayCall::QueryTask) ids.push_back(call.subject);
        return ids;
    }

    // The job finished: its card shows the cover, which entered the history.
    void expect_succeeded(const LedgerEntry& entry, std::int64_t attempt, std::string_view task_id) {
        const StoredJob after = read_job(*store, entry);
        EXPECT_EQ(after.job.status, kStatusSucceeded);
        EXPECT_EQ(after.job.attempt_seq, attempt);
        EXPECT_EQ(after.job.task_id, std::string(task_id));
        // Once its card is deleted a job has no card to read, and the checks end with the job's
        // own fields.
        if (!after.card) return;
        EXPECT_EQ(after.card->status, kStatusSucceeded);
        EXPECT_EQ(after.card->attempt_seq, attempt);
        // Guards the dereference on the next line. A failed ASSERT leaves only this helper, not
        // the test that called it.
        ASSERT_TRUE(after.card->local_file_path);
        EXPECT_TRUE(std::filesystem::is_regular_file(*after.card->local_file_path));
        EXPECT_TRUE(after.card->history_cover_id);
    }

    // Still failed under the attempt it had, untouched by any claim.
    void expect_left_failed(const LedgerEntry& entry) {
        const StoredJob after = read_job(*store, entry);
        // Comparing whole records catches more than the status would: a job that was claimed and
        // then failed again would read as failed too, but with a higher attempt_seq.
        EXPECT_EQ(after.job, entry.job);
        if (after.card) {
            EXPECT_EQ(*after.card, entry.card);
        }
    }

    GeneratorCard generator;
};

// A failure on the studio's side after the task was created polls that task again: no new task,
// no new charge.
TEST_F(RetryAndResume, RetryOfALocalFailureWithATaskPollsThatTaskAgain) {
    for (const std::string_view code : {kNetworkRetryableCode, std::string_view("STORAGE_ERROR")}) {
        SCOPED_TRACE(code);
        const std::string task_id = "task-remote-" + std::string(code);
        const LedgerEntry failed = failed_job(code, task_id);
        // Both codes share one gateway and one sink, so each round counts from the totals it
        // starts with.
        const auto events_before = sink->events().size();
        const auto queries_before = queried_tasks().size();
        // The hold has to come before the retry. A poll that ran freely could finish before the
        // checks below and add events of its own to the single one expected.
        gateway->hold(GatewayCall::QueryTask);

        const auto reply = engine->retry_result_card(failed.card.id);
        ASSERT_OK(reply);
        EXPECT_EQ(reply->status, kStatusGenerating);
        EXPECT_EQ(reply->task_id, task_id);
        // A job that failed under attempt 1 comes back as attempt 2; the card's revision also
        // rises by exactly one, which shows a single write to the card up to the reply.
        EXPECT_EQ(reply->attempt_seq, failed.job.attempt_seq + 1);
        EXPECT_EQ(reply->revision, failed.card.revision + 1);
        EXPECT_EQ(reply->error_code, std::nullopt);
        // The claimed card was announced before the reply, and nothing else yet.
        const auto events = sink->events();
        ASSERT_EQ(events.size(), events_before + 1);
        EXPECT_EQ(events.back(), RecordedEvent(*reply));

        // Waiting for the held query shows that the retry really started a poll, and that the
        // checks above ran while it had no answer yet.
        ASSERT_TRUE(gateway->wait_until_held(GatewayCall::QueryTask, 1));
        gateway->release(GatewayCall::QueryTask);
        ASSERT_TRUE(wait_until_idle());
        const auto queried = queried_tasks();
        // One query is enough here, because the gateway's first answer already completes the task;
        // a second entry would mean the task was polled twice.
        ASSERT_EQ(queried.size(), queries_before + 1);
        EXPECT_EQ(queried.back(), task_id);
        expect_succeeded(failed, failed.job.attempt_seq + 1, task_id);
    }
    // These totals cover both rounds, so neither code led to an upload or a new task.
    EXPECT_EQ(gateway->count(GatewayCall::Upload), 0u);
    EXPECT_EQ(gateway->count(GatewayCall::CreateTask), 0u);
    for (const auto& call : gateway->calls())
        if (call.call == GatewayCall::QueryTask) {
            EXPECT_EQ(call.api_key, kTestApiKey);
        }
}

// Without a task, or after the service's own verdict on it, the whole job runs again as a new task.
TEST_F(RetryAndResume, RetryOfAFinalFailureRunsTheWholeJobAgain) {
    struct Case {
        std::string_view code;
        std::optional<std::string> task_id;
    };
    const Case cases[] = {
        {"INSUFFICIENT_CREDITS", std::nullopt},
        {"TASK_FAILED", "task-refused-by-service"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const LedgerEntry failed = failed_job(c.code, c.task_id);
        const auto creations_before = gateway->count(GatewayCall::CreateTask);
        const auto cards_before = sink->cards().size();

        const auto reply = engine->retry_result_card(failed.card.id);
        ASSERT_OK(reply);
        // Queued with no task id, where the poll-again path replies generating with the old id:
        // nothing exists at the service until the new run has created its task.
        EXPECT_EQ(reply->status, kStatusQueued);
        EXPECT_EQ(reply->task_id, std::nullopt);
        EXPECT_EQ(reply->attempt_seq, failed.job.attempt_seq + 1);
        // Announced before the reply, so before anything the new run writes.
        const auto cards = sink->cards();
        // Greater-than rather than an exact count: the run is not held, so it may have announced
        // more cards by now. The first new card sits at index cards_before, and only that one has
        // to equal the reply.
        ASSERT_GT(cards.size(), cards_before);
        EXPECT_EQ(cards[cards_before], *reply);

        ASSERT_TRUE(wait_until_idle());
        ASSERT_EQ(gateway->count(GatewayCall::CreateTask), creations_before + 1);
        // The gateway names tasks by their running number, so with no creations before this round
        // the new task is "task-1", and in the next round "task-2".
        const std::string new_task = "task-" + std::to_string(creations_before + 1);
        const auto queried = queried_tasks();
        ASSERT_FALSE(queried.empty());
        EXPECT_EQ(queried.back(), new_task);
        expect_succeeded(failed, failed.job.attempt_seq + 1, new_task);
    }
    // The old task of the refused job was never asked about again.
    EXPECT_EQ(std::ranges::count(queried_tasks(), std::string("task-refused-by-service")), 0);
}

TEST_F(RetryAndResume, RetryOfACardThatCannotBeRetriedChangesNothing) {
    const auto appended = store->append_generation_batch({.generator_card_id = generator.id,
                                                          .workflow_id = generator.workflow_id,
                                                          .quality_tier = "2K",
                                                          .bound_model = "gpt-image-2-6/sunburst-image-to-image",
                                                          .resolution = "2K",
                                                          .prompt_snapshot = "cover prompt",
                                                          .params = generator.params,
                                                          .aspect_ratios = {"3:4"}});
    ASSERT_OK(appended);
    // A reference into appended, which therefore has to stay alive and unchanged until the end of
    // the test.
    const LedgerEntry& running = appended->entries.front();
    // Moves the new job on to generating, so the retry below meets a card that is at work rather
    // than failed.
    const auto generating = store->record_job_progress(running.job.id, 1, kStatusGenerating, "task-running");
    ASSERT_OK(generating);
    // Read after the progress was recorded, since running still holds the values from before it.
    const StoredJob before = read_job(*store, running);

    struct Case {
        const char* name;
        std::string card_id;
        StudioError error;
    };
    const Case cases[] = {
        {"generating", running.card.id, StudioError::validation(std::string(kNotRetryable))},
        {"unknown", "rc_missing", StudioError::not_found("结果卡不存在")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares the complete result, so the kind of error and its message both have to match.
        EXPECT_EQ(engine->retry_result_card(c.card_id), Result<ResultCard>(fail(c.error)));
    }
    const StoredJob after = read_job(*store, running);
    EXPECT_EQ(after.job, before.job);
    EXPECT_EQ(after.card, before.card);
    EXPECT_TRUE(sink->events().empty());
    // Nothing was spawned, so both refusals were settled within the call itself.
    EXPECT_EQ(runtime->spawned(), 0u);
    EXPECT_TRUE(gateway->calls().empty());
}

TEST_F(RetryAndResume, RetryWithoutAKeyLeavesTheCardFailed) {
    const LedgerEntry failed = failed_job(kNetworkRetryableCode, "task-remote");
    // A key of blanks and tabs counts as missing, just like an empty one. The first refusal leaves
    // the card failed, so the second round starts from the same state.
    for (const char* stored : {"", "  \t"}) {
        ASSERT_OK(memory_vault.vault()->set_secret(kApiKeyAccount, stored));
        const auto reply = engine->retry_result_card(failed.card.id);
        ASSERT_FALSE(reply);
        EXPECT_EQ(reply.error().wire_code(), "API_KEY_MISSING");
        EXPECT_EQ(reply.error().message(), kMissingApiKeyMessage);
    }
    // The missing key must be noticed before the job is claimed; otherwise the card would be left
    // under a new attempt that nothing is working on.
    expect_left_failed(failed);
    EXPECT_TRUE(sink->events().empty());
    EXPECT_EQ(runtime->spawned(), 0u);
}

TEST_F(RetryAndResume, ResumeWithoutAKeyWaitsUntilAKeyIsSaved) {
    const LedgerEntry first = failed_job(kNetworkRetryableCode, "task-remote-1");
    const LedgerEntry second = failed_job(kNetworkRetryableCode, "task-remote-2");
    ASSERT_OK(memory_vault.vault()->delete_secret(kApiKeyAccount));

    // A missing key is no error for the sweep: it succeeds with a count of zero and leaves both
    // jobs for a later one.
    EXPECT_EQ(engine->resume_recoverable_network_jobs(false), Result<std::size_t>(0));
    expect_left_failed(first);
    expect_left_failed(second);
    EXPECT_TRUE(sink->events().empty());
    EXPECT_TRUE(gateway->calls().empty());

    // Saving the key is what starts the waiting jobs here; the test makes no second resume call.
    ASSERT_OK(engine->save_and_verify_api_key("sk-saved-later-01"));
    ASSERT_TRUE(wait_until_idle());
    expect_succeeded(first, first.job.attempt_seq + 1, "task-remote-1");
    expect_succeeded(second, second.job.attempt_seq + 1, "task-remote-2");
    auto queried = queried_tasks();
    // The two jobs are polled in the background in no promised order, so the ids are sorted before
    // they are compared.
    std::ranges::sort(queried);
    EXPECT_EQ(queried, (std::vector<std::string>{"task-remote-1", "task-remote-2"}));
    for (const auto& call : gateway->calls())
        if (call.call == GatewayCall::QueryTask) {
            EXPECT_EQ(call.api_key, "sk-saved-later-01");
        }
    EXPECT_EQ(gateway->count(GatewayCall::CreateTask), 0u);
}

TEST_F(RetryAndResume, ResumeAnnouncesTheClaimedCardsAndPollsEveryClaimedTask) {
    const LedgerEntry shown = failed_job(kNetworkRetryableCode, "task-shown");
    const LedgerEntry orphan = failed_job(kNetworkRetryableCode, "task-orphan");
    // Deleting the card leaves its job behind, and the sweep still has to find and finish that
    // job.
    ASSERT_OK(store->delete_result_card(orphan.card.id));
    // Neither has a task to poll: a retry by the user resubmits them.
    const LedgerEntry interrupted = failed_job(kInterruptedCode);
    const LedgerEntry without_task = failed_job(kNetworkRetryableCode);
    // Keeps the claimed jobs at generating, so the sink holds the claim's announcement and no
    // later card when it is read.
    gateway->hold(GatewayCall::QueryTask);

    // Four jobs have failed, but only shown and orphan have both the network code and a task,
    // which gives 2. The count is of jobs, not cards: just one card is announced, because the
    // orphan has none.
    EXPECT_EQ(engine->resume_recoverable_network_jobs(false), Result<std::size_t>(2));
    const auto announced = sink->cards();
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0].id, shown.card.id);
    EXPECT_EQ(announced[0].status, kStatusGenerating);
    EXPECT_EQ(announced[0].attempt_seq, shown.job.attempt_seq + 1);

    gateway->release(GatewayCall::QueryTask);
    ASSERT_TRUE(wait_until_idle());
    expect_succeeded(shown, shown.job.attempt_seq + 1, "task-shown");
    expect_succeeded(orphan, orphan.job.attempt_seq + 1, "task-orphan");
    expect_left_failed(interrupted);
    expect_left_failed(without_task);
    EXPECT_EQ(gateway->count(GatewayCall::CreateTask), 0u);
    EXPECT_EQ(gateway->count(GatewayCall::Upload), 0u);
}

TEST_F(RetryAndResume, OnlyOrphansResumesTheJobsWhoseCardIsGone) {
    const LedgerEntry shown = failed_job(kNetworkRetryableCode, "task-shown");
    const LedgerEntry orphan = failed_job(kNetworkRetryableCode, "task-orphan");
    ASSERT_OK(store->delete_result_card(orphan.card.id));

    // With true the sweep passes over shown, although its code and task would qualify it, and
    // claims the one job without a card.
    EXPECT_EQ(engine->resume_recoverable_network_jobs(true), Result<std::size_t>(1));
    ASSERT_TRUE(wait_until_idle());
    // The full list is compared, so a query for the job that still has its card would fail here.
    EXPECT_EQ(queried_tasks(), std::vector<std::string>{"task-orphan"});
    expect_succeeded(orphan, orphan.job.attempt_seq + 1, "task-orphan");
    expect_left_failed(shown);

    // No card to show: the cover reaches the history alone.
    EXPECT_TRUE(sink->cards().empty());
    const auto history = sink->history();
    // Guards the indexing below and shows that the cover entered the history exactly once.
    ASSERT_EQ(history.size(), 1u);
    EXPECT_FALSE(history[0].result_card_present);
    EXPECT_EQ(history[0].cover.aspect_ratio, orphan.job.aspect_ratio);
    EXPECT_TRUE(std::filesystem::is_regular_file(history[0].cover.local_file_path));
}

TEST_F(RetryAndResume, TheBackgroundResumeSweepsInATaskOfItsOwn) {
    const LedgerEntry failed = failed_job(kNetworkRetryableCode, "task-remote");
    engine->resume_recoverable_network_jobs_in_background(false);
    // Has to cover both the sweep and the poll that the sweep spawns, so idle must not be reported
    // between the two.
    ASSERT_TRUE(wait_until_idle());
    // One task for the sweep, one for the poll it started.
    EXPECT_EQ(runtime->spawned(), 2u);
    expect_succeeded(failed, failed.job.attempt_seq + 1, "task-remote");
}

}  // namespace
}  // namespace lumacrest::test
