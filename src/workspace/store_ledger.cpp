/*
 * Gives the rest of the program its locked entry points to the generation ledger: batches, job
 * records, result cards, retry claims and start-up reconciliation. Each method takes the
 * connection lock, hands its arguments unchanged to a free function that does the SQL, and returns
 * that function's answer. A lock that can't be had ends the call before the ledger is touched. The
 * guard is a local, so it is held until the answer has been built.
 */
#include "workspace/claims.h"
#include "workspace/ledger.h"
#include "workspace/workspace_store.h"

namespace lumacrest {

// ---- Generation ledger ----

Result<AppendedBatch> WorkspaceStore::append_generation_batch(const NewGenerationBatch& batch) {
    auto guard = TRY(lock_conn());
    return insert_generation_batch(guard.conn(), batch);
}

Result<std::optional<GenerationJobRecord>> WorkspaceStore::get_job_record(std::string_view job_id) {
    auto guard = TRY(lock_conn());
    return query_job_by_id(guard.conn(), job_id);
}

Result<std::optional<ResultCard>> WorkspaceStore::record_job_progress(std::string_view job_id, std::int64_t attempt_seq,
                                                                      std::string_view status,
                                                                      const std::optional<std::string>& task_id) {
    auto guard = TRY(lock_conn());
    // attempt_seq travels with job_id here and in the success and failure writes, so the row
    // function knows which attempt of the job is reporting. The answer is optional, so callers
    // must handle an empty one apart from an error.
    return write_job_progress(guard.conn(), job_id, attempt_seq, status, task_id);
}

Result<std::optional<RecordedSuccess>> WorkspaceStore::record_job_succeeded(
    std::string_view job_id, std::int64_t attempt_seq, std::string_view local_file_path,
    const std::optional<std::string>& export_warning) {
    auto guard = TRY(lock_conn());
    return write_job_success(guard.conn(), job_id, attempt_seq, local_file_path, export_warning);
}

Result<std::optional<ResultCard>> WorkspaceStore::record_job_failed(std::string_view job_id, std::int64_t attempt_seq,
                                                                    std::string_view error_code,
                                                                    std::string_view error_message) {
    auto guard = TRY(lock_conn());
    return write_job_failure(guard.conn(), job_id, attempt_seq, error_code, error_message);
}

Result<ResultCard> WorkspaceStore::get_result_card(std::string_view result_card_id) {
    auto guard = TRY(lock_conn());
    auto card = TRY(query_result_card_opt(guard.conn(), result_card_id));
    // The query answers an empty optional for an unknown id; here that becomes a not-found error,
    // so a caller that gets a value always has a card.
    if (!card) return fail(StudioError::not_found("结果卡不存在"));
    return std::move(*card);
}

Result<void> WorkspaceStore::delete_result_card(std::string_view result_card_id) {
    auto guard = TRY(lock_conn());
    return delete_result_card_row(guard.conn(), result_card_id);
}

// ---- Retry and resume claims, start-up reconciliation ----

Result<RetryClaim> WorkspaceStore::claim_retry_attempt(std::string_view result_card_id) {
    auto guard = TRY(lock_conn());
    return claim_retry(guard.conn(), result_card_id);
}

Result<std::vector<ClaimedJob>> WorkspaceStore::claim_recoverable_network_jobs(bool only_orphans) {
    auto guard = TRY(lock_conn());
    return claim_network_retryable_jobs(guard.conn(), only_orphans);
}

Result<void> WorkspaceStore::reconcile_startup_jobs() {
    auto guard = TRY(lock_conn());
    return mark_unfinished_jobs_failed(guard.conn());
}

}  // namespace lumacrest
