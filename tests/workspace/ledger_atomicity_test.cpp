// Every multi-row write of the ledger happens whole or not at all: a statement refused in the
// middle (by a temporary trigger) leaves every table exactly as it was and reports the failure.
#include "workspace/ledger_fixture.h"

#include <functional>

namespace lumacrest::test {
namespace {

// One way to break an operation: the trigger that refuses a statement, and the call that should
// then fail as a whole.
struct FailureCase {
    const char* name;
    // Refuses one statement of the operation with the message 'refused'.
    std::string trigger;
    std::function<Result<void>()> operation;
};

// Drops the value and keeps the error, so that operations with different result types fit into the
// one function type of the table.
template <typename T>
Result<void> discard(Result<T> result) {
    if (!result) return fail(std::move(result).error());
    return {};
}

// The trigger name is fixed, so the loop can drop it without knowing the case, but two of them
// cannot exist together. ABORT undoes just the refused statement and leaves earlier ones in the
// transaction; undoing those is up to the operation under test.
std::string refuse(const std::string& when_and_where) {
    return "CREATE TRIGGER refuse_one " + when_and_where + " BEGIN SELECT RAISE(ABORT, 'refused'); END";
}

using LedgerAtomicity = LedgerTest;

TEST_F(LedgerAtomicity, RefusedStatementInTheMiddleLeavesNothingBehind) {
    // Prepares four jobs: one queued, one generating, and a batch of two that failed with a
    // retryable error. The cases share them, which works because a refused operation leaves them
    // untouched.
    const auto queued = one_entry();
    const auto running = one_entry();
    ASSERT_OK(store->record_job_progress(running.job.id, 1, "generating", "task_run"));
    const auto retryable = append({"3:4", "4:3"});
    for (const auto& entry : retryable.entries) fail_entry(entry, "task_" + entry.job.id, "NETWORK_RETRYABLE");
    const auto& first_retryable = retryable.entries[0];

    // Conditions on the new row pick the statement to refuse. With ratios 3:4 and 9:16, the first
    // row goes in and the second is refused, so there is partial work to undo.
    const FailureCase cases[] = {
        {"append_second_card", refuse("BEFORE INSERT ON result_cards WHEN NEW.aspect_ratio = '9:16'"),
         [&] {
             return discard(store->append_generation_batch(dispatch_of(generator.id, {"3:4", "9:16", "16:9"})));
         }},
        {"append_second_job", refuse("BEFORE INSERT ON generation_jobs WHEN NEW.aspect_ratio = '9:16'"),
         [&] {
             return discard(store->append_generation_batch(dispatch_of(generator.id, {"3:4", "9:16"})));
         }},
        {"append_project_touch", refuse("BEFORE UPDATE OF updated_at ON projects"),
         [&] { return discard(store->append_generation_batch(dispatch_of(generator.id, {"3:4"}))); }},
        {"progress_card", refuse("BEFORE UPDATE ON result_cards"),
         [&] { return discard(store->record_job_progress(queued.job.id, 1, "uploading", std::nullopt)); }},
        {"failure_card", refuse("BEFORE UPDATE ON result_cards"),
         [&] { return discard(store->record_job_failed(queued.job.id, 1, "TASK_FAILED", "x")); }},
        {"success_job", refuse("BEFORE UPDATE ON generation_jobs"),
         [&] { return discard(store->record_job_succeeded(running.job.id, 1, "/covers/a.png", "w")); }},
        {"success_card", refuse("BEFORE UPDATE ON result_cards"),
         [&] { return discard(store->record_job_succeeded(running.job.id, 1, "/covers/a.png", "w")); }},
        {"retry_card", refuse("BEFORE UPDATE ON result_cards"),
         [&] { return discard(store->claim_retry_attempt(first_retryable.card.id)); }},
        // The second job's card, once both jobs are claimed.
        {"sweep_second_card",
         refuse("BEFORE UPDATE ON result_cards WHEN (SELECT COUNT(*) FROM generation_jobs "
                "WHERE status = 'generating' AND attempt_seq = 2) >= 2"),
         [&] { return discard(store->claim_recoverable_network_jobs(false)); }},
        // The last of the four updates.
        {"reconcile_last_update", refuse("BEFORE UPDATE ON result_cards WHEN NEW.error_code = 'NETWORK_RETRYABLE'"),
         [&] { return store->reconcile_startup_jobs(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run_sql(*store, c.trigger);
        // Dumped anew for each case, so a difference points at that operation alone.
        const auto before = dump_ledger(*store);
        EXPECT_EQ(c.operation(), Result<void>(fail(StudioError::storage("refused"))));
        EXPECT_EQ(dump_ledger(*store), before);
        run_sql(*store, "DROP TRIGGER refuse_one");
    }

    // Without the triggers each of them goes through.
    EXPECT_OK(store->claim_recoverable_network_jobs(false));
    // The two retryable jobs move to attempt 2 together, which shows that the earlier refusals
    // came from the triggers and not from unsuitable jobs.
    EXPECT_EQ(query_int(*store, "SELECT COUNT(*) FROM generation_jobs WHERE attempt_seq = 2"), 2);
    EXPECT_OK(store->reconcile_startup_jobs());
    // Startup reconciliation fails whatever was still open: the queued job, the generating one and
    // the two just claimed, 1 + 1 + 2 = 4.
    EXPECT_EQ(query_int(*store, "SELECT COUNT(*) FROM result_cards WHERE status = 'failed'"), 4);
}

}  // namespace
}  // namespace lumacrest::test
