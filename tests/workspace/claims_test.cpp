// Retry and resume claims and start-up reconciliation: a failed job moves into a new attempt once,
// resumes its existing task only when no new charge is due, and unfinished jobs are marked failed.
#include "workspace/ledger_fixture.h"

#include "workspace/claims.h"

#include <gmock/gmock.h>

#include <variant>

namespace lumacrest::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

using Claims = LedgerTest;

// Keeps the order in which the sweep returned the jobs. Tests that expect several ids compare them
// with UnorderedElementsAre, so only single-job results go through ElementsAre.
std::vector<std::string> job_ids(const std::vector<ClaimedJob>& claimed) {
    std::vector<std::string> ids;
    for (const auto& c : claimed) ids.push_back(c.job.id);
    return ids;
}

// ---- The user's retry --------------------------------------------------------------------

enum class Next { ResumePolling, Resubmit };

// One recorded failure and the claim it must lead to. An absent task_id and an empty one are
// separate inputs, and both count as having no task; an absent code stands for a failure recorded
// without a reason.
struct RetryCase {
    const char* name;
    std::optional<std::string> task_id;
    std::optional<std::string> code;
    Next next;
};

// Resuming polls a task that already exists and costs nothing; it is chosen exactly when the job
// holds a task and the failure was the studio's own. Anything the service said about the task,
// or the image gate about its bytes, is tried anew.
const RetryCase kRetryCases[] = {
    {"network_retryable", "task_1", "NETWORK_RETRYABLE", Next::ResumePolling},
    {"interrupted_with_task", "task_1", "INTERRUPTED", Next::ResumePolling},
    {"network_error", "task_1", "NETWORK_ERROR", Next::ResumePolling},
    {"storage_error", "task_1", "STORAGE_ERROR", Next::ResumePolling},
    {"api_key_missing", "task_1", "API_KEY_MISSING", Next::ResumePolling},
    {"insufficient_credits", "task_1", "INSUFFICIENT_CREDITS", Next::ResumePolling},
    {"not_found", "task_1", "NOT_FOUND", Next::ResumePolling},
    {"task_failed", "task_1", "TASK_FAILED", Next::Resubmit},
    {"content_filtered", "task_1", "CONTENT_FILTERED", Next::Resubmit},
    {"empty_result", "task_1", "EMPTY_RESULT", Next::Resubmit},
    {"validation_error", "task_1", "VALIDATION_ERROR", Next::Resubmit},
    {"service_status", "task_1", "KIE_500", Next::Resubmit},
    {"service_fail_code", "task_1", "output_moderation", Next::Resubmit},
    {"code_in_other_case", "task_1", "network_retryable", Next::Resubmit},
    {"no_code", "task_1", std::nullopt, Next::Resubmit},
    {"retryable_with_empty_task", "", "NETWORK_RETRYABLE", Next::Resubmit},
    {"retryable_without_task", std::nullopt, "NETWORK_RETRYABLE", Next::Resubmit},
    {"interrupted_without_task", std::nullopt, "INTERRUPTED", Next::Resubmit},
};

// Each case fails a fresh entry on attempt 1, claims it and reads both rows back. For
// storage_error the claim must be ResumePolling with task_1 kept and both rows generating; for
// task_failed it must be Resubmit with the task dropped and both rows queued. The attempt,
// revision and error checks before the branch hold for either outcome.
TEST_F(Claims, RetryResumesOnlyATaskThatFailedOnTheStudiosSide) {
    for (const auto& c : kRetryCases) {
        SCOPED_TRACE(c.name);
        const auto entry = one_entry();
        fail_entry(entry, c.task_id, c.code);
        // The revision is compared with this copy and not with a fixed number, so the test does
        // not depend on how many writes it took to fail the card. The claim itself must add
        // exactly one.
        const auto failed = card_of(entry);

        const auto claim = store->claim_retry_attempt(entry.card.id);
        ASSERT_OK(claim);
        // Read from the store after the claim, so the comparisons below also prove that the claim
        // hands back the rows as they were stored.
        const auto card = card_of(entry);
        const auto job = job_of(entry);
        EXPECT_EQ(job.attempt_seq, 2);
        EXPECT_EQ(card.attempt_seq, 2);
        EXPECT_EQ(card.revision, failed.revision + 1);
        EXPECT_EQ(card.error_code, std::nullopt);
        EXPECT_EQ(card.error_message, std::nullopt);
        // The query gives 1 only if both columns are NULL. An empty string left in either of them
        // would give 0.
        EXPECT_EQ(query_int(*store,
                            "SELECT error_code IS NULL AND error_message IS NULL FROM generation_jobs "
                            "WHERE id = ?1",
                            entry.job.id),
                  1);
        // get_if yields a null pointer when the claim holds the other alternative, so the
        // assertion in each branch has to come before the pointer is used. Each ResumePolling row
        // of the table names task_1, which is why c.task_id can be dereferenced here.
        if (c.next == Next::ResumePolling) {
            const auto* resume = std::get_if<ResumePolling>(&*claim);
            ASSERT_NE(resume, nullptr);
            EXPECT_EQ(resume->task_id, *c.task_id);
            EXPECT_EQ(resume->job, job);
            EXPECT_EQ(resume->card, card);
            EXPECT_EQ(job.status, "generating");
            EXPECT_EQ(card.status, "generating");
            EXPECT_EQ(job.task_id, c.task_id);
            EXPECT_EQ(card.task_id, c.task_id);
        } else {
            const auto* resubmit = std::get_if<Resubmit>(&*claim);
            ASSERT_NE(resubmit, nullptr);
            EXPECT_EQ(resubmit->job, job);
            EXPECT_EQ(resubmit->card, card);
            EXPECT_EQ(job.status, "queued");
            EXPECT_EQ(card.status, "queued");
            // The old task id has to leave both rows. If it stayed, a restart before the new
            // submission would find a task on the job, and reconciliation would mark it
            // NETWORK_RETRYABLE and let a sweep poll the failed task again.
            EXPECT_EQ(job.task_id, std::nullopt);
            EXPECT_EQ(card.task_id, std::nullopt);
        }
    }
}

// Walks one job through the states from queued to succeeded and tries a retry in each. Since no
// retry is granted, the job stays on attempt 1, and the same attempt number is valid for every
// progress write in between.
TEST_F(Claims, RetryTakesOnlyFailedCards) {
    const auto entry = one_entry();
    const auto refused = StudioError::validation("仅失败状态的结果卡可执行重试（当前任务正在处理或已完成）");
    const auto try_retry = [&](const char* state) {
        SCOPED_TRACE(state);
        // Comparing the whole ledger catches a refusal that returns the right error but has
        // already raised an attempt or a revision.
        const auto before = dump_ledger(*store);
        EXPECT_EQ(store->claim_retry_attempt(entry.card.id), Result<RetryClaim>(fail(refused)));
        EXPECT_EQ(dump_ledger(*store), before);
    };
    try_retry("queued");
    ASSERT_OK(store->record_job_progress(entry.job.id, 1, "uploading", std::nullopt));
    try_retry("uploading");
    ASSERT_OK(store->record_job_progress(entry.job.id, 1, "generating", "task_1"));
    try_retry("generating");
    ASSERT_OK(store->record_job_succeeded(entry.job.id, 1, "/covers/a.png", std::nullopt));
    try_retry("succeeded");
}

TEST_F(Claims, RetryOfAMissingCardOrJobWritesNothing) {
    const auto entry = one_entry();
    // The card has to be failed first, otherwise its status alone would be a reason to refuse and
    // the lookup of the job would not be what is tested.
    fail_entry(entry, std::nullopt, "INTERRUPTED");
    // Points the card at a job id that does not exist. The snapshot is taken after this edit, so
    // the comparison at the end covers the two refused claims and nothing else.
    run_sql(*store, "UPDATE result_cards SET job_id = 'job_gone' WHERE id = ?1", entry.card.id);
    const auto before = dump_ledger(*store);
    EXPECT_EQ(store->claim_retry_attempt("res_missing"),
              Result<RetryClaim>(fail(StudioError::not_found("结果卡不存在"))));
    EXPECT_EQ(store->claim_retry_attempt(entry.card.id),
              Result<RetryClaim>(fail(StudioError::not_found("未找到关联的生图任务记录"))));
    EXPECT_EQ(dump_ledger(*store), before);
}

// The attempt number is what separates a late worker from the current one. After the claim the job
// is on attempt 2, so writes that carry 1 must return an empty optional, which is not an error,
// and must leave the ledger as the claim left it.
TEST_F(Claims, RetryShutsOutTheOldAttemptsWrites) {
    const auto entry = one_entry();
    fail_entry(entry, "task_1", "INTERRUPTED");
    ASSERT_OK(store->claim_retry_attempt(entry.card.id));
    const auto claimed = dump_ledger(*store);
    EXPECT_EQ(store->record_job_progress(entry.job.id, 1, "generating", "task_old"),
              Result<std::optional<ResultCard>>(std::nullopt));
    EXPECT_EQ(store->record_job_succeeded(entry.job.id, 1, "/covers/old.png", std::nullopt),
              Result<std::optional<RecordedSuccess>>(std::nullopt));
    EXPECT_EQ(dump_ledger(*store), claimed);
    // The same kind of write with attempt 2 goes through, which shows that the earlier ones were
    // turned away for their attempt number and not for the state of the job.
    const auto current = store->record_job_succeeded(entry.job.id, 2, "/covers/new.png", std::nullopt);
    // Two layers are checked: the outer value says the store reported no error, the inner one says
    // the attempt was current and the success was recorded.
    ASSERT_TRUE(current.has_value() && current->has_value());
    EXPECT_EQ((*current)->card->status, "succeeded");
}

// ---- The resume sweep ---------------------------------------------------------------------

class Sweep : public LedgerTest {
protected:
    // Builds one batch of five jobs, of which the sweep may take two: with_card and orphan. Both
    // failed with NETWORK_RETRYABLE and hold a task, and they differ only in whether the card
    // still exists. The other three each miss one condition.
    void SetUp() override {
        LedgerTest::SetUp();
        const auto batch = append({"3:4", "9:16", "16:9", "4:3", "3:4"});
        ASSERT_EQ(batch.entries.size(), 5u);
        with_card = batch.entries[0];
        orphan = batch.entries[1];
        fail_entry(with_card, "task_a", "NETWORK_RETRYABLE");
        fail_entry(orphan, "task_b", "NETWORK_RETRYABLE");
        // Removes the card while the job row stays behind, still failed and still holding task_b.
        ASSERT_OK(store->delete_result_card(orphan.card.id));
        // Never swept: a service failure, a retryable failure without a task, a running job.
        fail_entry(batch.entries[2], "task_c", "TASK_FAILED");
        fail_entry(batch.entries[3], "", "NETWORK_RETRYABLE");
        ASSERT_OK(store->record_job_progress(batch.entries[4].job.id, 1, "generating", "task_e"));
    }
    // Both entries are copied before their jobs are failed, so they serve for their ids. Current
    // state has to be read with card_of and job_of.
    LedgerEntry with_card;
    LedgerEntry orphan;
};

// Passing true limits the sweep to jobs without a card. The job of with_card meets every other
// condition and must stay failed, which leaves it to the user's retry.
TEST_F(Sweep, OrphansOnlyTakesJobsWhoseCardIsGone) {
    const auto claimed = store->claim_recoverable_network_jobs(true);
    ASSERT_OK(claimed);
    ASSERT_THAT(job_ids(*claimed), ElementsAre(orphan.job.id));
    // The assertion on the ids has already proved that there is one element, so front() is valid
    // here.
    const auto& [job, card] = claimed->front();
    EXPECT_EQ(card, std::nullopt);
    EXPECT_EQ(job.attempt_seq, 2);
    EXPECT_EQ(job.status, "generating");
    EXPECT_EQ(job.task_id, "task_b");
    EXPECT_EQ(query_int(*store,
                        "SELECT error_code IS NULL AND error_message IS NULL FROM generation_jobs "
                        "WHERE id = ?1",
                        orphan.job.id),
              1);
    EXPECT_EQ(job_of(with_card).status, "failed");
}

TEST_F(Sweep, AllTakesEveryRetryableJobWithItsCard) {
    // Read before the sweep, because the sweep raises the revision and the check below needs the
    // earlier value.
    const auto revision = card_of(with_card).revision;
    const auto claimed = store->claim_recoverable_network_jobs(false);
    ASSERT_OK(claimed);
    ASSERT_THAT(job_ids(*claimed), UnorderedElementsAre(with_card.job.id, orphan.job.id));
    for (const auto& [job, card] : *claimed) {
        SCOPED_TRACE(job.id);
        EXPECT_EQ(job.attempt_seq, 2);
        EXPECT_EQ(job.status, "generating");
        // The orphan is claimed as well but has no card, so the card checks apply to the other job
        // alone.
        if (job.id != with_card.job.id) continue;
        ASSERT_TRUE(card.has_value());
        EXPECT_EQ(*card, card_of(with_card));
        EXPECT_EQ(card->attempt_seq, 2);
        EXPECT_EQ(card->revision, revision + 1);
        EXPECT_EQ(card->status, "generating");
        EXPECT_EQ(card->task_id, "task_a");
        EXPECT_EQ(card->error_code, std::nullopt);
    }
    // Nothing is left to take a second time.
    EXPECT_THAT(*store->claim_recoverable_network_jobs(false), IsEmpty());
}

// However the user's retry and the sweep follow one another, the job moves into attempt 2 once.
TEST_F(Sweep, RetryAndSweepClaimAJobOnce) {
    struct Case {
        const char* name;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {"retry_first", {"retry", "sweep", "retry", "sweep_orphans"}},
        {"sweep_first", {"sweep", "retry", "sweep", "sweep_orphans"}},
        {"orphan_sweep_first", {"sweep_orphans", "retry", "sweep", "retry"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every order starts with a new failed job, since the previous one has already moved to
        // attempt 2 and is no longer failed.
        const auto entry = one_entry();
        fail_entry(entry, "task_x", "NETWORK_RETRYABLE");
        // Counts successful claims of this one job. For sweep_first the steps add 1, 0, 0 and 0;
        // for orphan_sweep_first they add 0, 1, 0 and 0, because the first sweep skips a job whose
        // card still exists.
        int claims = 0;
        for (const auto& step : c.order) {
            if (step == "retry") {
                // A granted retry adds 1. A refused one holds an error and adds 0, which is the
                // expected answer once the job is generating again.
                claims += store->claim_retry_attempt(entry.card.id).has_value();
            } else {
                const auto swept = store->claim_recoverable_network_jobs(step == "sweep_orphans");
                ASSERT_OK(swept);
                // The first full sweep also picks up the two recoverable jobs of the fixture, so
                // the size of the result would be wrong here; only this entry's id is counted.
                claims += static_cast<int>(std::ranges::count(job_ids(*swept), entry.job.id));
            }
        }
        EXPECT_EQ(claims, 1);
        EXPECT_EQ(job_of(entry).attempt_seq, 2);
        EXPECT_EQ(card_of(entry).attempt_seq, 2);
    }
}

// ---- Start-up reconciliation ----------------------------------------------------------------

TEST_F(Claims, ReconciliationMarksUnfinishedJobsByWhetherATaskExists) {
    // status and task_id describe the job before reconciliation, and code is the error it must end
    // with. An unfinished job with a non-empty task becomes NETWORK_RETRYABLE; without one, or
    // with a blank one, it becomes INTERRUPTED.
    struct Case {
        const char* name;
        std::string status;
        std::optional<std::string> task_id;
        std::string code;  // empty: left as it was
    };
    const Case cases[] = {
        {"queued", "queued", std::nullopt, "INTERRUPTED"},
        {"uploading", "uploading", std::nullopt, "INTERRUPTED"},
        {"generating_blank_task", "generating", "", "INTERRUPTED"},
        {"generating_with_task", "generating", "task_1", "NETWORK_RETRYABLE"},
        {"uploading_with_task", "uploading", "task_2", "NETWORK_RETRYABLE"},
        {"succeeded", "succeeded", "task_3", ""},
        {"failed", "failed", "task_4", ""},
    };
    // Points into cases, which therefore has to outlive this vector and stay unchanged.
    std::vector<std::pair<const Case*, LedgerEntry>> entries;
    for (const auto& c : cases) {
        const auto entry = one_entry();
        // Attaches the task first, then the branches below set the final status. For
        // uploading_with_task the second write passes no task id, and the expected
        // NETWORK_RETRYABLE depends on task_2 surviving that write.
        if (c.task_id) ASSERT_OK(store->record_job_progress(entry.job.id, 1, "generating", c.task_id));
        if (c.status == "succeeded") {
            ASSERT_OK(store->record_job_succeeded(entry.job.id, 1, "/covers/a.png", std::nullopt));
        } else if (c.status == "failed") {
            ASSERT_OK(store->record_job_failed(entry.job.id, 1, "TASK_FAILED", "失败"));
        } else {
            ASSERT_OK(store->record_job_progress(entry.job.id, 1, c.status, std::nullopt));
        }
        entries.emplace_back(&c, entry);
    }
    std::vector<ResultCard> before;
    // Taken once all entries are set up and in the same order, so before[i] belongs to entries[i].
    for (const auto& [c, entry] : entries) before.push_back(card_of(entry));

    ASSERT_OK(store->reconcile_startup_jobs());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& [c, entry] = entries[i];
        SCOPED_TRACE(c->name);
        const auto card = card_of(entry);
        const auto job = job_of(entry);
        // Reconciliation marks the failure but opens no new attempt; that is left to the later
        // retry or sweep.
        EXPECT_EQ(job.attempt_seq, 1);
        EXPECT_EQ(card.attempt_seq, 1);
        // For finished jobs the whole card must be equal, revision included, so even a rewrite of
        // the same values that raised the revision would fail.
        if (c->code.empty()) {
            EXPECT_EQ(card, before[i]);
            continue;
        }
        const std::string message(c->code == "INTERRUPTED" ? kInterruptedMessage : kNetworkRetryableAtStartMessage);
        EXPECT_EQ(job.status, "failed");
        EXPECT_EQ(card.status, "failed");
        EXPECT_EQ(card.error_code, c->code);
        EXPECT_EQ(card.error_message, message);
        // Checks the job row as well as the card. In SQL, joining with NULL gives NULL, so a
        // missing code or message cannot pass as a match.
        EXPECT_EQ(job_text(entry, "error_code || '|' || error_message"), c->code + "|" + message);
        EXPECT_EQ(card.revision, before[i].revision + 1);
    }

    // A second run finds no unfinished job and must change nothing, so repeated starts do not keep
    // raising revisions.
    const auto reconciled = dump_ledger(*store);
    ASSERT_OK(store->reconcile_startup_jobs());
    EXPECT_EQ(dump_ledger(*store), reconciled);
}

// Joins the two start-up steps: reconciliation has to run first, because it turns the running job
// into the NETWORK_RETRYABLE failure that the sweep looks for. The job without a task ends as
// INTERRUPTED and stays failed until the user retries it, which then submits it anew.
TEST_F(Claims, SweepAfterReconciliationResumesOnlyJobsWithATask) {
    const auto with_task = one_entry();
    const auto without_task = one_entry();
    ASSERT_OK(store->record_job_progress(with_task.job.id, 1, "generating", "task_1"));
    ASSERT_OK(store->reconcile_startup_jobs());
    const auto claimed = store->claim_recoverable_network_jobs(false);
    ASSERT_OK(claimed);
    EXPECT_THAT(job_ids(*claimed), ElementsAre(with_task.job.id));
    EXPECT_EQ(card_of(without_task).error_code, "INTERRUPTED");
    EXPECT_EQ(card_of(without_task).status, "failed");
}

}  // namespace
}  // namespace lumacrest::test
