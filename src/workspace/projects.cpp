/*
 * Reads and changes canvas projects and gathers all that one project shows.
 * select_project_snapshot reads the project row first, then its generator cards, batches, result
 * cards and image cards, using the counts in that row as it goes. New projects, made by the user
 * or by default, share insert_project_row and differ in the starter card flag. The functions here
 * begin no transaction themselves, so a caller that needs several of these steps to hold together
 * must provide one.
 */
#include "workspace/projects.h"

#include "util/clock.h"
#include "util/ids.h"
#include "util/text.h"
#include "workspace/generator_cards.h"
#include "workspace/row_cursor.h"
#include "workspace/vocabulary.h"

namespace lumacrest {

namespace {

constexpr std::string_view kProjectNotFound = "未找到该画布工程";

// Reads the rows of one project from any record type with a project_id column. The source and the
// order become part of the SQL text, so they must be fixed text from the code; only the project id
// is bound. `expected` just reserves room: a wrong count costs at most memory or a regrowth, and
// zero is fine.
template <DescribedRecord Record>
Result<std::vector<Record>> select_project_rows(const db::Connection& conn, std::string_view source,
                                                std::string_view order, std::string_view project_id,
                                                std::size_t expected = 0) {
    auto stmt = TRY(db::Statement::prepare(conn, "SELECT " + select_columns<Record>() + " FROM " + std::string(source) +
                                                     " WHERE project_id = ?1 ORDER BY " + std::string(order)));
    stmt.bind_all(project_id);
    std::vector<Record> rows;
    rows.reserve(expected);
    while (TRY(stmt.step())) rows.push_back(TRY(RowCursor(stmt).next_record<Record>()));
    return rows;
}

Result<std::vector<ResultCard>> select_result_cards(const db::Connection& conn, std::string_view project_id,
                                                    std::size_t expected) {
    // The source gives its card table the alias r, so the filter and the order name it, where
    // select_project_rows uses a bare project_id.
    auto stmt = TRY(db::Statement::prepare(conn, "SELECT " + select_columns<ResultCard>() + " FROM " +
                                                     std::string(kResultCardSource) +
                                                     " WHERE r.project_id = ?1 ORDER BY r.created_at ASC"));
    stmt.bind_all(project_id);
    std::vector<ResultCard> cards;
    cards.reserve(expected);
    while (TRY(stmt.step())) cards.push_back(TRY(RowCursor(stmt).next_record<ResultCard>()));
    return cards;
}

Result<void> insert_project_row(const db::Connection& conn, std::string_view id, std::string_view name,
                                bool starter_card_done) {
    // One reading of the clock serves both columns, so a new project starts with equal creation
    // and update times.
    const std::int64_t now = now_epoch_sec();
    auto insert = TRY(db::Statement::prepare(
        conn,
        "INSERT INTO projects (id, name, seeded_initial_card, viewport_json, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6)"));
    insert.bind_all(id, name, starter_card_done, to_json_text(CanvasViewport{}), now, now);
    TRY(insert.run());
    return {};
}

}  // namespace

Result<std::vector<CanvasProjectSummary>> select_project_summaries(const db::Connection& conn) {
    // Projects changed in the same second fall back to creation time, the newer first.
    auto stmt = TRY(db::Statement::prepare(conn, "SELECT " + select_columns<CanvasProjectSummary>() +
                                                     " FROM projects p ORDER BY p.updated_at DESC, p.created_at DESC"));
    std::vector<CanvasProjectSummary> projects;
    while (TRY(stmt.step())) projects.push_back(TRY(RowCursor(stmt).next_record<CanvasProjectSummary>()));
    return projects;
}

Result<CanvasProjectSnapshot> select_project_snapshot(const db::Connection& conn, std::string_view project_id) {
    CanvasProjectSnapshot snapshot;
    {
        // viewport_json is added after the summary's own columns, so the record must be read first
        // and the viewport text next. Swapping the two reads would take the wrong columns.
        auto stmt = TRY(db::Statement::prepare(conn, "SELECT " + select_columns<CanvasProjectSummary>() +
                                                         ", p.viewport_json FROM projects p WHERE p.id = ?1"));
        stmt.bind_all(project_id);
        // A missing project ends here with an error, so an empty snapshot means a project without
        // cards, not an unknown id.
        if (!TRY(stmt.step())) return fail(StudioError::not_found("画布工程不存在"));
        RowCursor row(stmt);
        snapshot.project = TRY(row.next_record<CanvasProjectSummary>());
        // An unreadable stored viewport shows the default one; the stored text stays as it is.
        snapshot.viewport = read_record_text<CanvasViewport>(TRY(row.next<std::string>())).value_or(CanvasViewport{});
    }
    // The summary has to be read by now, since its counts are passed on here and for the result
    // cards.
    snapshot.generator_cards = TRY(select_generator_cards(conn, project_id, snapshot.project.generator_count));
    snapshot.batches =
        TRY(select_project_rows<GenerationBatch>(conn, "generation_batches", "batch_index ASC", project_id));
    snapshot.result_cards = TRY(select_result_cards(conn, project_id, snapshot.project.result_count));
    snapshot.image_cards =
        TRY(select_project_rows<CanvasImageCard>(conn, "canvas_image_cards", "created_at ASC", project_id));
    return snapshot;
}

Result<std::string> insert_project(const db::Connection& conn, std::string_view name) {
    std::string trimmed = trim_copy(name);
    // Only an empty result of the trim is replaced, so a name of blanks counts as none, whereas
    // rename_project_row refuses it.
    if (trimmed.empty()) trimmed = kUnnamedProjectName;
    std::string id = new_id("proj_");
    // A project the user makes starts empty: it gets no starter card.
    TRY(insert_project_row(conn, id, trimmed, true));
    return id;
}

Result<CanvasProjectSummary> rename_project_row(const db::Connection& conn, std::string_view project_id,
                                                std::string_view name) {
    const std::string trimmed = trim_copy(name);
    if (trimmed.empty()) return fail(StudioError::validation("工程名称不能为空"));
    auto update = TRY(db::Statement::prepare(conn, "UPDATE projects SET name = ?1, updated_at = ?2 WHERE id = ?3"));
    update.bind_all(trimmed, now_epoch_sec(), project_id);
    // The count covers matched rows even when the name is the same, so zero means that no project
    // has this id.
    if (TRY(update.run()) == 0) return fail(StudioError::not_found(std::string(kProjectNotFound)));

    // The row is read back because the summary also holds card counts, which the update does not
    // give. Its new updated_at also moves the project up in select_project_summaries.
    auto stmt = TRY(db::Statement::prepare(
        conn, "SELECT " + select_columns<CanvasProjectSummary>() + " FROM projects p WHERE p.id = ?1"));
    stmt.bind_all(project_id);
    if (!TRY(stmt.step())) return fail(StudioError::not_found(std::string(kProjectNotFound)));
    return RowCursor(stmt).next_record<CanvasProjectSummary>();
}

Result<void> delete_project_row(const db::Connection& conn, std::string_view project_id) {
    // The number of deleted rows is not looked at, so an unknown id is not reported as not found.
    // Deleting the last project leaves none until ensure_default_project_row runs again.
    TRY(db::run_statement(conn, "DELETE FROM projects WHERE id = ?1", project_id));
    return {};
}

Result<void> ensure_default_project_row(const db::Connection& conn) {
    // Any project counts, whatever its name, so a renamed default is not added a second time.
    if (TRY(conn.query_int64("SELECT COUNT(*) FROM projects")) > 0) return {};
    // The flag is false here, unlike in insert_project: this project is stored as still lacking
    // its starter card.
    return insert_project_row(conn, new_id("proj_"), kDefaultProjectName, false);
}

}  // namespace lumacrest
