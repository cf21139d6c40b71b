/*
 * Records generation batches and the outcome of their jobs. One request becomes a batch row plus a
 * job and a result card per ratio, laid out as a row beside the generator card. Later writes name
 * a job and an attempt number: the job row decides whether the attempt is current, and the card
 * follows if it still exists. A success also adds a history cover built from the job's own
 * snapshots. Each of these writes is one transaction, and the card is read back before the commit
 * so the caller gets what was stored.
 */
#include "workspace/ledger.h"

#include "util/clock.h"
#include "util/ids.h"
#include "workspace/card_footprints.h"
#include "workspace/generator_cards.h"
#include "workspace/placement.h"
#include "workspace/row_cursor.h"
#include "workspace/vocabulary.h"

#include <cmath>

namespace lumacrest {

namespace {

// Gap between the lowest earlier result of a card and its next row.
constexpr double kResultRowGap = 48;

std::string job_select_sql() {
    return "SELECT " + select_columns<GenerationJobRecord>() + " FROM generation_jobs WHERE id = ?1";
}

// The condition reads r.id, so kResultCardSource has to keep defining the alias r.
std::string card_select_sql() {
    return "SELECT " + select_columns<ResultCard>() + " FROM " + std::string(kResultCardSource) + " WHERE r.id = ?1";
}

// A missing project gives the default name instead of an error. The name is copied into each job,
// so a later rename does not reach jobs already written.
Result<std::string> project_name_or_default(const db::Connection& conn, std::string_view project_id) {
    auto select = TRY(db::Statement::prepare(conn, "SELECT name FROM projects WHERE id = ?1"));
    select.bind_all(project_id);
    if (!TRY(select.step())) return std::string(kDefaultProjectName);
    return TRY(select.text_strict(0));
}

// Without batches MAX is NULL, COALESCE makes it 0 and the answer is 1. With batches 1 and 3 left
// it is 4, where counting rows would give 3 and repeat a number. The caller must insert the batch
// in the same transaction, so that the number is still free when it is used.
Result<std::int64_t> next_batch_index(const db::Connection& conn, std::string_view generator_card_id) {
    auto select = TRY(db::Statement::prepare(
        conn, "SELECT COALESCE(MAX(batch_index), 0) + 1 FROM generation_batches WHERE generator_card_id = ?1"));
    select.bind_all(generator_card_id);
    // An aggregate without GROUP BY yields a row even for an empty table, so this is only a
    // fallback.
    if (!TRY(select.step())) return 1;
    return TRY(select.int64_strict(0));
}

// Top of the card's next result row: below its lowest earlier result, else level with the card.
Result<double> next_row_top(const db::Connection& conn, const GeneratorCard& card) {
    // Looks at the results of every earlier batch of this card, not just the last one, because
    // cards may have been left at different heights. A result at y 100 with a height of 300 ends
    // at 400, so the next row starts at 448.
    auto select =
        TRY(db::Statement::prepare(conn, "SELECT aspect_ratio, pos_y FROM result_cards WHERE generator_card_id = ?1"));
    select.bind_all(card.id);
    std::optional<double> lowest;
    while (TRY(select.step())) {
        const double bottom = TRY(select.double_strict(1)) + card_height_for_ratio(TRY(select.text_strict(0)));
        // A bottom at infinity would carry the whole row there with it.
        if (std::isfinite(bottom) && (!lowest || bottom > *lowest)) lowest = bottom;
    }
    return lowest ? *lowest + kResultRowGap : card.pos_y;
}

// The y every card of the row takes: one candidate per ratio, moved down together until clear.
Result<double> place_result_row(const db::Connection& conn, const GeneratorCard& card,
                                const std::vector<std::string>& ratios, double x0) {
    // The starting height accounts only for this card's own results; the search below it tests the
    // whole project, where other cards may be in the way. Moving the boxes as one block is what
    // lets a single y serve the entire row.
    const double y0 = TRY(next_row_top(conn, card));
    std::vector<BBox> row;
    row.reserve(ratios.size());
    for (std::size_t i = 0; i < ratios.size(); ++i)
        row.push_back(
            {x0 + kResultPitch * static_cast<double>(i), y0, kResultCardWidth, card_height_for_ratio(ratios[i])});
    // Must be read before the new result cards are inserted, or the row would collide with itself.
    const auto boxes = TRY(collect_project_bboxes(conn, card.project_id));
    return nudge_y_until_free(boxes, std::move(row));
}

// Takes the parameters already serialized and ignores batch.params_snapshot, so the caller must
// pass the text of those same parameters.
Result<void> insert_batch_row(const db::Connection& conn, const GenerationBatch& batch,
                              const std::string& params_json) {
    auto insert = TRY(db::Statement::prepare(
        conn,
        "INSERT INTO generation_batches (id, project_id, generator_card_id, workflow_id, requires_persona, "
        "batch_index, quality_tier, bound_model, resolution, prompt_snapshot, params_snapshot_json, created_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)"));
    insert.bind_all(batch.id, batch.project_id, batch.generator_card_id, batch.workflow_id, batch.requires_persona,
                    batch.batch_index, batch.quality_tier, batch.bound_model, batch.resolution, batch.prompt_snapshot,
                    params_json, batch.created_at);
    TRY(insert.run());
    return {};
}

// Matches the attempt as well as the job. None means that the card was deleted or stands at a
// different attempt.
Result<std::optional<std::string>> card_of_attempt(const db::Connection& conn, std::string_view job_id,
                                                   std::int64_t attempt_seq) {
    auto select =
        TRY(db::Statement::prepare(conn, "SELECT id FROM result_cards WHERE job_id = ?1 AND attempt_seq = ?2"));
    select.bind_all(job_id, attempt_seq);
    if (!TRY(select.step())) return std::optional<std::string>{};
    return std::optional<std::string>{TRY(select.text_strict(0))};
}

// The shared shape of a progress and a failure write. Both statements bind the two values of the
// change as ?1 and ?2, then now, the row id and the attempt.
template <typename First, typename Second>
Result<std::optional<ResultCard>> write_for_attempt(const db::Connection& conn, std::string_view job_sql,
                                                    std::string_view card_sql, std::string_view job_id,
                                                    std::int64_t attempt_seq, const First& first,
                                                    const Second& second) {
    // Returning before the commit abandons the transaction, so job and card change together or not
    // at all.
    auto tx = TRY(db::Transaction::begin(conn, db::TxMode::Deferred));
    const std::int64_t now = now_epoch_sec();
    auto job = TRY(db::Statement::prepare(conn, job_sql));
    job.bind_all(first, second, now, job_id, attempt_seq);
    // The attempt is tested inside the UPDATE itself, so the check and the write are one step.
    // With attempt 2 stored, a late write for attempt 1 changes no row and ends here, leaving the
    // card untouched.
    if (TRY(job.run()) == 0) return std::optional<ResultCard>{};  // an older attempt, or no such job

    const auto card_id = TRY(card_of_attempt(conn, job_id, attempt_seq));
    if (!card_id) {
        // The card was deleted: the job's own record still counts.
        TRY(tx.commit());
        return std::optional<ResultCard>{};
    }
    // Uses the same placeholder order as the job statement; only ?4 differs, being the card id
    // here. A change to either statement's numbering must be made in both.
    auto card = TRY(db::Statement::prepare(conn, card_sql));
    card.bind_all(first, second, now, *card_id, attempt_seq);
    TRY(card.run());
    // Read back after the update, so the answer carries the raised revision and any column the
    // statement chose to keep.
    auto written = TRY(query_result_card_opt(conn, *card_id));
    TRY(tx.commit());
    return written;
}

// The columns of a job that its history cover copies, and the attempt they belong to.
struct JobForCover {
    std::int64_t attempt_seq = 0;
    // Filled only in part by the query: id, file, warning and time are set by write_job_success.
    HistoryCover cover;
};

Result<std::optional<JobForCover>> select_job_for_cover(const db::Connection& conn, std::string_view job_id) {
    auto select = TRY(db::Statement::prepare(
        conn,
        "SELECT attempt_seq, project_id_snapshot, project_name_snapshot, workflow_id, aspect_ratio, quality_tier, "
        "title_snapshot FROM generation_jobs WHERE id = ?1"));
    select.bind_all(job_id);
    if (!TRY(select.step())) return std::optional<JobForCover>{};
    // The cursor reads by position, so these calls must follow the order of the SELECT list. All
    // the texts have the same type, so a swap would compile and store values in the wrong columns.
    RowCursor row(select);
    JobForCover job;
    job.attempt_seq = TRY(row.next<std::int64_t>());
    job.cover.project_id_snapshot = TRY(row.next<std::string>());
    job.cover.project_name_snapshot = TRY(row.next<std::string>());
    job.cover.workflow_id = TRY(row.next<std::string>());
    job.cover.aspect_ratio = TRY(row.next<std::string>());
    job.cover.quality_tier = TRY(row.next<std::string>());
    job.cover.title_snapshot = TRY(row.next<std::string>());
    return std::optional<JobForCover>{std::move(job)};
}

Result<void> insert_history_cover(const db::Connection& conn, const HistoryCover& cover) {
    auto insert = TRY(db::Statement::prepare(
        conn,
        "INSERT INTO history_covers (id, project_id_snapshot, project_name_snapshot, workflow_id, aspect_ratio, "
        "quality_tier, title_snapshot, local_file_path, export_warning, created_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)"));
    insert.bind_all(cover.id, cover.project_id_snapshot, cover.project_name_snapshot, cover.workflow_id,
                    cover.aspect_ratio, cover.quality_tier, cover.title_snapshot, cover.local_file_path,
                    cover.export_warning, cover.created_at);
    TRY(insert.run());
    return {};
}

}  // namespace

Result<std::optional<GenerationJobRecord>> query_job_by_id(const db::Connection& conn, std::string_view job_id) {
    auto select = TRY(db::Statement::prepare(conn, job_select_sql()));
    select.bind_all(job_id);
    if (!TRY(select.step())) return std::optional<GenerationJobRecord>{};
    return std::optional<GenerationJobRecord>{TRY(RowCursor(select).next_record<GenerationJobRecord>())};
}

// Also called inside open transactions, where it sees the changes made so far on the same
// connection.
Result<std::optional<ResultCard>> query_result_card_opt(const db::Connection& conn, std::string_view card_id) {
    auto select = TRY(db::Statement::prepare(conn, card_select_sql()));
    select.bind_all(card_id);
    if (!TRY(select.step())) return std::optional<ResultCard>{};
    return std::optional<ResultCard>{TRY(RowCursor(select).next_record<ResultCard>())};
}

// Builds each record in memory and binds the rows from it, so the returned entries match what was
// stored without reading them back. Any failure on the way returns before the commit, and none of
// the batch is kept.
Result<AppendedBatch> insert_generation_batch(const db::Connection& conn, const NewGenerationBatch& request) {
    // Checked before the transaction opens: an empty list would otherwise store a batch with no
    // jobs.
    if (request.aspect_ratios.empty()) return fail(StudioError::validation("请至少勾选 1 个目标封面比例"));

    auto tx = TRY(db::Transaction::begin(conn, db::TxMode::Deferred));
    const auto found = TRY(select_generator_card(conn, request.generator_card_id));
    if (!found) return fail(StudioError::not_found("生成器卡不存在"));
    // Refers into `found`, which stays alive and unmodified to the end of the function.
    const GeneratorCard& card = *found;
    const std::int64_t now = now_epoch_sec();
    const std::string project_name = TRY(project_name_or_default(conn, card.project_id));

    AppendedBatch out;
    GenerationBatch& batch = out.batch;
    batch.id = new_id("batch_");
    batch.project_id = card.project_id;
    batch.generator_card_id = card.id;
    // The workflow comes from the request, not from the card row, so the batch records what was
    // asked for even if the card holds something else.
    batch.workflow_id = request.workflow_id;
    batch.requires_persona = request.requires_persona;
    batch.batch_index = TRY(next_batch_index(conn, card.id));
    batch.quality_tier = request.quality_tier;
    batch.bound_model = request.bound_model;
    batch.resolution = request.resolution;
    batch.prompt_snapshot = request.prompt_snapshot;
    batch.params_snapshot = request.params;
    batch.created_at = now;

    const double x0 = card.pos_x + kResultColumnOffset;
    // Placed before anything is written, while the project's boxes still show only the earlier
    // cards.
    const double row_y = TRY(place_result_row(conn, card, request.aspect_ratios, x0));
    // Serialized once, so the batch row and every job row hold identical text. The title is
    // likewise computed once and shared by all jobs and cards.
    const std::string params_json = to_json_text(request.params);
    const std::string title = compute_title_snapshot(request.params);
    TRY(insert_batch_row(conn, batch, params_json));

    // Prepared once and reused for each ratio. Attempt 1 and the status 'queued' are literals in
    // both statements, so they must stay equal to the values set on the records in the loop.
    auto insert_job = TRY(db::Statement::prepare(
        conn,
        "INSERT INTO generation_jobs (id, result_card_id, batch_id, project_id_snapshot, project_name_snapshot, "
        "workflow_id, requires_persona, aspect_ratio, quality_tier, bound_model, resolution, title_snapshot, "
        "params_snapshot_json, attempt_seq, status, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, 1, 'queued', ?14, ?15)"));
    auto insert_card = TRY(db::Statement::prepare(
        conn,
        "INSERT INTO result_cards (id, job_id, project_id, batch_id, generator_card_id, aspect_ratio, "
        "title_snapshot, pos_x, pos_y, attempt_seq, revision, status, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 1, 1, 'queued', ?10, ?11)"));
    out.entries.reserve(request.aspect_ratios.size());
    for (std::size_t i = 0; i < request.aspect_ratios.size(); ++i) {
        LedgerEntry entry;
        GenerationJobRecord& job = entry.job;
        // Both ids are made before either insert because the rows name each other: the job stores
        // its card's id and the card stores its job's.
        job.id = new_id("job_");
        job.result_card_id = new_id("res_");
        job.batch_id = batch.id;
        job.project_id_snapshot = card.project_id;
        job.project_name_snapshot = project_name;
        job.workflow_id = request.workflow_id;
        job.requires_persona = request.requires_persona;
        job.aspect_ratio = request.aspect_ratios[i];
        job.quality_tier = request.quality_tier;
        job.bound_model = request.bound_model;
        job.resolution = request.resolution;
        job.title_snapshot = title;
        job.params = request.params;
        job.attempt_seq = 1;
        job.status = kStatusQueued;

        ResultCard& shown = entry.card;
        shown.id = job.result_card_id;
        shown.job_id = job.id;
        shown.project_id = card.project_id;
        shown.batch_id = batch.id;
        // Set only on the returned card: the result_cards insert has no such column, and the
        // number is stored in the batch row.
        shown.batch_index = batch.batch_index;
        shown.generator_card_id = card.id;
        shown.aspect_ratio = job.aspect_ratio;
        shown.title_snapshot = title;
        // Must stay the same formula as in place_result_row, or the cards would land outside the
        // space that was tested. The first three take x0, x0 plus one pitch and x0 plus two
        // pitches, all at row_y.
        shown.pos_x = x0 + kResultPitch * static_cast<double>(i);
        shown.pos_y = row_y;
        shown.attempt_seq = 1;
        shown.revision = 1;
        shown.status = kStatusQueued;
        shown.created_at = shown.updated_at = now;

        // SQLite refuses new bindings on a statement that has been stepped and not reset, so from
        // the second ratio on the loop depends on this. The first pass has nothing to reset.
        TRY(insert_job.reset());
        insert_job.bind_all(job.id, job.result_card_id, job.batch_id, job.project_id_snapshot,
                            job.project_name_snapshot, job.workflow_id, job.requires_persona, job.aspect_ratio,
                            job.quality_tier, job.bound_model, job.resolution, job.title_snapshot, params_json, now,
                            now);
        TRY(insert_job.run());
        TRY(insert_card.reset());
        insert_card.bind_all(shown.id, shown.job_id, shown.project_id, shown.batch_id, shown.generator_card_id,
                             shown.aspect_ratio, shown.title_snapshot, shown.pos_x, shown.pos_y, now, now);
        TRY(insert_card.run());
        // `job` and `shown` refer into the entry and must not be read after this move.
        out.entries.push_back(std::move(entry));
    }

    // Only the time is touched. The seeded flag was already set when the generator card was
    // inserted.
    auto touch = TRY(db::Statement::prepare(conn, "UPDATE projects SET updated_at = ?1 WHERE id = ?2"));
    touch.bind_all(now, card.project_id);
    TRY(touch.run());
    TRY(tx.commit());
    return out;
}

// Clears the error of both rows, so a job that moves on no longer shows an earlier failure. The
// status text is stored as given. The card's revision rises with each accepted write, even when
// the status stays the same.
Result<std::optional<ResultCard>> write_job_progress(const db::Connection& conn, std::string_view job_id,
                                                     std::int64_t attempt_seq, std::string_view status,
                                                     const std::optional<std::string>& task_id) {
    // A progress write without a task id keeps the one already stored.
    return write_for_attempt(
        conn,
        "UPDATE generation_jobs SET status = ?1, task_id = COALESCE(?2, task_id), error_code = NULL, "
        "error_message = NULL, updated_at = ?3 WHERE id = ?4 AND attempt_seq = ?5",
        "UPDATE result_cards SET revision = revision + 1, status = ?1, task_id = COALESCE(?2, task_id), "
        "error_code = NULL, error_message = NULL, updated_at = ?3 WHERE id = ?4 AND attempt_seq = ?5",
        job_id, attempt_seq, status, task_id);
}

// Sets only status, error and time, so the stored task id stays with the failed job and its card.
// The code and message take ?1 and ?2, the places that status and task id have in a progress
// write.
Result<std::optional<ResultCard>> write_job_failure(const db::Connection& conn, std::string_view job_id,
                                                    std::int64_t attempt_seq, std::string_view error_code,
                                                    std::string_view error_message) {
    return write_for_attempt(
        conn,
        "UPDATE generation_jobs SET status = 'failed', error_code = ?1, error_message = ?2, updated_at = ?3 "
        "WHERE id = ?4 AND attempt_seq = ?5",
        "UPDATE result_cards SET revision = revision + 1, status = 'failed', error_code = ?1, error_message = ?2, "
        "updated_at = ?3 WHERE id = ?4 AND attempt_seq = ?5",
        job_id, attempt_seq, error_code, error_message);
}

// Does not go through write_for_attempt, because the cover needs the job's snapshots and its new
// id must exist before the job and the card can store it. Answers none when there is no such job
// or the attempt is not the current one.
Result<std::optional<RecordedSuccess>> write_job_success(const db::Connection& conn, std::string_view job_id,
                                                         std::int64_t attempt_seq, std::string_view local_file_path,
                                                         const std::optional<std::string>& export_warning) {
    auto tx = TRY(db::Transaction::begin(conn, db::TxMode::Deferred));
    const std::int64_t now = now_epoch_sec();
    auto job = TRY(select_job_for_cover(conn, job_id));
    // A stale success must not put a second cover of the same task into the history.
    if (!job || job->attempt_seq != attempt_seq) return std::optional<RecordedSuccess>{};

    RecordedSuccess out;
    out.cover = std::move(job->cover);
    out.cover.id = new_id("hist_");
    out.cover.local_file_path = std::string(local_file_path);
    out.cover.export_warning = export_warning;
    // The cover, the job and the card share this one clock reading.
    out.cover.created_at = now;
    TRY(insert_history_cover(conn, out.cover));

    auto update_job = TRY(db::Statement::prepare(
        conn,
        "UPDATE generation_jobs SET status = 'succeeded', history_cover_id = ?1, local_file_path = ?2, "
        "export_warning = ?3, error_code = NULL, error_message = NULL, updated_at = ?4 "
        "WHERE id = ?5 AND attempt_seq = ?6"));
    update_job.bind_all(out.cover.id, local_file_path, export_warning, now, job_id, attempt_seq);
    // The changed-row count needs no test: the attempt was compared above within the same
    // transaction.
    TRY(update_job.run());

    // When the card was deleted in the meantime, the cover and the job are still recorded and
    // out.card stays empty.
    if (const auto card_id = TRY(card_of_attempt(conn, job_id, attempt_seq))) {
        auto update_card = TRY(db::Statement::prepare(
            conn,
            "UPDATE result_cards SET revision = revision + 1, status = 'succeeded', history_cover_id = ?1, "
            "local_file_path = ?2, export_warning = ?3, error_code = NULL, error_message = NULL, updated_at = ?4 "
            "WHERE id = ?5 AND attempt_seq = ?6"));
        update_card.bind_all(out.cover.id, local_file_path, export_warning, now, *card_id, attempt_seq);
        TRY(update_card.run());
        out.card = TRY(query_result_card_opt(conn, *card_id));
    }
    TRY(tx.commit());
    return std::optional<RecordedSuccess>{std::move(out)};
}

// Removes only the card. Later writes for its job then find no card and update the job alone, and
// an unknown id is no error.
Result<void> delete_result_card_row(const db::Connection& conn, std::string_view card_id) {
    auto remove = TRY(db::Statement::prepare(conn, "DELETE FROM result_cards WHERE id = ?1"));
    remove.bind_all(card_id);
    TRY(remove.run());
    return {};
}

}  // namespace lumacrest
