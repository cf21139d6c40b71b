/*
 * Decides how a failed job gets going again and records it in generation_jobs and result_cards
 * together. A claim reads the job, writes attempt_seq plus one under the condition that the old
 * number still stands, and returns the rows for the caller to act on; no request is sent from
 * here. mark_unfinished_jobs_failed prepares the ground: jobs left in an unfinished status become
 * visible to claim_network_retryable_jobs only after it has given them the NETWORK_RETRYABLE code.
 */
#include "workspace/claims.h"

#include "util/clock.h"
#include "workspace/ledger.h"
#include "workspace/vocabulary.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace lumacrest {

namespace {

// Failures on the studio's side of a task that already exists: polling it again is free. Every
// other code is the service's verdict on the task or the image gate's on its bytes.
constexpr std::array<std::string_view, 7> kLocalFailureCodes{
    kNetworkRetryableCode, kInterruptedCode,       "NETWORK_ERROR", "STORAGE_ERROR",
    "API_KEY_MISSING",     "INSUFFICIENT_CREDITS", "NOT_FOUND",
};

// An empty id counts as no task, just like NULL; the SQL conditions below test for the same two
// cases.
bool has_task(const std::optional<std::string>& task_id) { return task_id && !task_id->empty(); }

// Reads the card back on the same connection, which sees its own uncommitted update, so the answer
// carries the revision that SQL has just raised.
Result<ResultCard> card_written(const db::Connection& conn, std::string_view card_id) {
    auto card = TRY(query_result_card_opt(conn, card_id));
    // Written a moment ago in this transaction.
    if (!card) return fail(StudioError::storage("result card vanished during the claim"));
    return std::move(*card);
}

// The code comes from the card and the task id from the job. STORAGE_ERROR with task "t1" resumes
// polling; the same code with an empty task id, or a card without any code, means a new
// submission.
bool retry_resumes_polling(const std::optional<std::string>& card_error_code,
                           const std::optional<std::string>& job_task_id) {
    if (!has_task(job_task_id) || !card_error_code) return false;
    return std::ranges::find(kLocalFailureCodes, std::string_view(*card_error_code)) != kLocalFailureCodes.end();
}

}  // namespace

Result<RetryClaim> claim_retry(const db::Connection& conn, std::string_view result_card_id) {
    // Each early return below rolls back through the destructor of tx, so a refused retry leaves
    // no trace.
    auto tx = TRY(db::Transaction::begin(conn, db::TxMode::Deferred));
    const std::int64_t now = now_epoch_sec();
    const auto card = TRY(query_result_card_opt(conn, result_card_id));
    if (!card) return fail(StudioError::not_found("结果卡不存在"));
    // This also stops a double click: the first retry leaves the card 'queued' or 'generating',
    // and the second is refused here.
    if (card->status != kStatusFailed)
        return fail(StudioError::validation("仅失败状态的结果卡可执行重试（当前任务正在处理或已完成）"));
    auto job = TRY(query_job_by_id(conn, card->job_id));
    if (!job) return fail(StudioError::not_found("未找到关联的生图任务记录"));

    // The job's number is the one that counts, and the card is set to it. With the job at 3, both
    // rows go to 4, and the job update matches only while the row still holds 3.
    const std::int64_t old_attempt = job->attempt_seq;
    job->attempt_seq = old_attempt + 1;
    // On this path task_id stays in both rows, because the existing task is what will be polled.
    if (retry_resumes_polling(card->error_code, job->task_id)) {
        TRY(db::run_statement(conn,
                              "UPDATE generation_jobs SET attempt_seq = ?1, status = 'generating', error_code = NULL, "
                              "error_message = NULL, updated_at = ?2 WHERE id = ?3 AND attempt_seq = ?4",
                              job->attempt_seq, now, job->id, old_attempt));
        TRY(db::run_statement(
            conn,
            "UPDATE result_cards SET attempt_seq = ?1, revision = revision + 1, status = 'generating', "
            "error_code = NULL, error_message = NULL, updated_at = ?2 WHERE id = ?3",
            job->attempt_seq, now, card->id));
        job->status = kStatusGenerating;
        // Read before the commit, so that a failed read undoes the claim instead of leaving a card
        // 'generating' with nobody told to poll it.
        auto shown = TRY(card_written(conn, card->id));
        TRY(tx.commit());
        // Copied out first, because the job is moved away in the initializer below.
        std::string task_id = *job->task_id;
        return RetryClaim{ResumePolling{std::move(*job), std::move(shown), std::move(task_id)}};
    }

    // The old task id is cleared from both rows. If it stayed and the program stopped before a new
    // task existed, mark_unfinished_jobs_failed would file the job as NETWORK_RETRYABLE and the
    // old task would be polled again.
    TRY(db::run_statement(
        conn,
        "UPDATE generation_jobs SET attempt_seq = ?1, status = 'queued', task_id = NULL, error_code = NULL, "
        "error_message = NULL, updated_at = ?2 WHERE id = ?3 AND attempt_seq = ?4",
        job->attempt_seq, now, job->id, old_attempt));
    TRY(db::run_statement(
        conn,
        "UPDATE result_cards SET attempt_seq = ?1, revision = revision + 1, status = 'queued', task_id = NULL, "
        "error_code = NULL, error_message = NULL, updated_at = ?2 WHERE id = ?3",
        job->attempt_seq, now, card->id));
    job->status = kStatusQueued;
    job->task_id.reset();
    auto shown = TRY(card_written(conn, card->id));
    TRY(tx.commit());
    return RetryClaim{Resubmit{std::move(*job), std::move(shown)}};
}

Result<std::vector<ClaimedJob>> claim_network_retryable_jobs(const db::Connection& conn, bool only_orphans) {
    // Immediate takes the write lock before the candidates are read, so no other connection can
    // change them between the select and the updates.
    auto tx = TRY(db::Transaction::begin(conn, db::TxMode::Immediate));
    const std::int64_t now = now_epoch_sec();
    std::string sql =
        "SELECT j.id, j.attempt_seq FROM generation_jobs j WHERE j.status = 'failed' "
        "AND j.error_code = 'NETWORK_RETRYABLE' AND j.task_id IS NOT NULL AND j.task_id != ''";
    if (only_orphans) sql += " AND NOT EXISTS (SELECT 1 FROM result_cards r WHERE r.job_id = j.id)";
    // The candidates are collected first and the select is finalized at the end of the block.
    // Updating generation_jobs while still stepping through it could affect which rows the select
    // visits.
    std::vector<std::pair<std::string, std::int64_t>> candidates;
    {
        auto select = TRY(db::Statement::prepare(conn, sql));
        while (TRY(select.step())) candidates.emplace_back(TRY(select.text_strict(0)), TRY(select.int64_strict(1)));
    }

    auto claim_job = TRY(db::Statement::prepare(
        conn,
        "UPDATE generation_jobs SET attempt_seq = ?1, status = 'generating', error_code = NULL, "
        "error_message = NULL, updated_at = ?2 WHERE id = ?3 AND attempt_seq = ?4 AND status = 'failed'"));
    auto find_card = TRY(db::Statement::prepare(conn, "SELECT id FROM result_cards WHERE job_id = ?1"));
    auto claim_card = TRY(db::Statement::prepare(
        conn,
        "UPDATE result_cards SET attempt_seq = ?1, revision = revision + 1, status = 'generating', "
        "error_code = NULL, error_message = NULL, updated_at = ?2 WHERE id = ?3"));
    std::vector<ClaimedJob> claimed;
    claimed.reserve(candidates.size());
    for (const auto& [job_id, attempt] : candidates) {
        TRY(claim_job.reset());
        claim_job.bind_all(attempt + 1, now, job_id, attempt);
        // Another claim took it first.
        if (TRY(claim_job.run()) == 0) continue;

        TRY(find_card.reset());
        find_card.bind_all(job_id);
        // A job whose card is gone is still claimed; its ClaimedJob then holds no card.
        std::optional<std::string> card_id;
        if (TRY(find_card.step())) card_id = TRY(find_card.text_strict(0));
        if (card_id) {
            TRY(claim_card.reset());
            claim_card.bind_all(attempt + 1, now, *card_id);
            TRY(claim_card.run());
        }

        // Job and card are read again after the updates, so the caller gets the new attempt and
        // status, not the values of the failed one.
        auto job = TRY(query_job_by_id(conn, job_id));
        if (!job) continue;
        std::optional<ResultCard> card;
        if (card_id) card = TRY(query_result_card_opt(conn, *card_id));
        claimed.push_back({std::move(*job), std::move(card)});
    }
    TRY(tx.commit());
    return claimed;
}

// Splits unfinished rows by whether they hold a task id. A 'queued' row without one becomes
// INTERRUPTED, a 'generating' row with task "t1" becomes NETWORK_RETRYABLE. The two conditions
// exclude each other, and a marked row is 'failed' and so no longer matches, which means no row is
// labelled twice.
Result<void> mark_unfinished_jobs_failed(const db::Connection& conn) {
    auto tx = TRY(db::Transaction::begin(conn, db::TxMode::Immediate));
    const std::int64_t now = now_epoch_sec();
    constexpr std::string_view kUnfinished = "status IN ('queued', 'uploading', 'generating')";
    const std::string without_task = std::string(kUnfinished) + " AND (task_id IS NULL OR task_id = '')";
    const std::string with_task = std::string(kUnfinished) + " AND task_id IS NOT NULL AND task_id != ''";
    TRY(db::run_statement(
        conn,
        "UPDATE generation_jobs SET status = 'failed', error_code = 'INTERRUPTED', error_message = ?1, "
        "updated_at = ?2 WHERE " +
            without_task,
        kInterruptedMessage, now));
    // Cards are sorted by their own task_id column, not by that of their job. Their revision rises
    // because the visible state changes.
    TRY(db::run_statement(
        conn,
        "UPDATE result_cards SET revision = revision + 1, status = 'failed', error_code = 'INTERRUPTED', "
        "error_message = ?1, updated_at = ?2 WHERE " +
            without_task,
        kInterruptedMessage, now));
    TRY(db::run_statement(
        conn,
        "UPDATE generation_jobs SET status = 'failed', error_code = 'NETWORK_RETRYABLE', error_message = ?1, "
        "updated_at = ?2 WHERE " +
            with_task,
        kNetworkRetryableAtStartMessage, now));
    TRY(db::run_statement(
        conn,
        "UPDATE result_cards SET revision = revision + 1, status = 'failed', error_code = 'NETWORK_RETRYABLE', "
        "error_message = ?1, updated_at = ?2 WHERE " +
            with_task,
        kNetworkRetryableAtStartMessage, now));
    return tx.commit();
}

}  // namespace lumacrest
