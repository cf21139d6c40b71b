#pragma once

// The generation ledger as rows: batches, jobs and result cards. Every function expects the
// connection lock held by the caller; the writes run in transactions of their own.

#include "error/result.h"
#include "workspace/database.h"
#include "workspace/records/ledger_records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumacrest {

// What one dispatch of a generator card appends; one job and one result card per ratio.
struct NewGenerationBatch {
    std::string generator_card_id;
    std::string workflow_id;
    bool requires_persona = true;
    std::string quality_tier;
    std::string bound_model;
    std::string resolution;
    std::string prompt_snapshot;
    GeneratorCardParams params = {};
    std::vector<std::string> aspect_ratios = {};
};

Result<std::optional<GenerationJobRecord>> query_job_by_id(const db::Connection& conn, std::string_view job_id);
Result<std::optional<ResultCard>> query_result_card_opt(const db::Connection& conn, std::string_view card_id);

// Reads the generator card and writes the batch, its jobs and cards (placed as one row below the
// card's earlier results and clear of every card) and the project's time, all or nothing. An empty
// ratio list is refused before anything is read or written.
Result<AppendedBatch> insert_generation_batch(const db::Connection& conn, const NewGenerationBatch& request);

// The three outcome writes change the job, and its card, only while `attempt_seq` is the job's
// current attempt: a task whose attempt was claimed anew can no longer touch them. Each answers
// the card as written, or none when nothing was written for a card.
Result<std::optional<ResultCard>> write_job_progress(const db::Connection& conn, std::string_view job_id,
                                                     std::int64_t attempt_seq, std::string_view status,
                                                     const std::optional<std::string>& task_id);
Result<std::optional<ResultCard>> write_job_failure(const db::Connection& conn, std::string_view job_id,
                                                    std::int64_t attempt_seq, std::string_view error_code,
                                                    std::string_view error_message);
// None for an outdated attempt or a missing job, and then no history cover is written.
Result<std::optional<RecordedSuccess>> write_job_success(const db::Connection& conn, std::string_view job_id,
                                                         std::int64_t attempt_seq, std::string_view local_file_path,
                                                         const std::optional<std::string>& export_warning);

// The job and any history cover stay; an unknown id is no error.
Result<void> delete_result_card_row(const db::Connection& conn, std::string_view card_id);

}  // namespace lumacrest
