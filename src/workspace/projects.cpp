#include "util/clock.h"
#include "util/ids.h"
#include "util/text.h"
#include "workspace/placement.h"
#include "workspace/workspace_store.h"

#include <algorithm>

namespace lumacrest {

namespace {

constexpr std::string_view kCountColumns =
    "(SELECT COUNT(*) FROM generator_cards g WHERE g.project_id = p.id), "
    "(SELECT COUNT(*) FROM result_cards r WHERE r.project_id = p.id)";

Result<std::uint64_t> read_count(const db::Statement& stmt, int column) {
    return static_cast<std::uint64_t>(TRY(stmt.int64_strict(column)));
}

Result<std::vector<GenerationBatch>> select_batches(const db::Connection& conn, std::string_view project_id) {
    auto stmt = TRY(db::Statement::prepare(conn,
        "SELECT id, project_id, generator_card_id, workflow_id, requires_persona, batch_index, quality_tier, "
        "bound_model, resolution, prompt_snapshot, params_snapshot_json, created_at "
        "FROM generation_batches WHERE project_id = ?1 ORDER BY batch_index ASC"));
    stmt.bind_all(project_id);
    std::vector<GenerationBatch> batches;
    while (TRY(stmt.step())) {
        auto& b = batches.emplace_back();
        b.id = TRY(stmt.text_strict(0));
        b.project_id = TRY(stmt.text_strict(1));
        b.generator_card_id = TRY(stmt.text_strict(2));
        b.workflow_id = TRY(stmt.text_strict(3));
        b.requires_persona = TRY(stmt.int64_strict(4)) != 0;
        b.batch_index = TRY(stmt.int64_strict(5));
        b.quality_tier = TRY(stmt.text_strict(6));
        b.bound_model = TRY(stmt.text_strict(7));
        b.resolution = TRY(stmt.text_strict(8));
        b.prompt_snapshot = TRY(stmt.text_strict(9));
        b.params_snapshot = GeneratorCardParams::from_stored_or_default(TRY(stmt.text_strict(10)));
        b.created_at = TRY(stmt.int64_strict(11));
    }
    return batches;
}

Result<std::vector<ResultCard>> select_result_cards(const db::Connection& conn, std::string_view project_id,
                                                    std::size_t expected) {
    auto stmt = TRY(db::Statement::prepare(conn,
        "SELECT r.id, r.job_id, r.project_id, r.batch_id, COALESCE(b.batch_index, 1), r.generator_card_id, "
        "r.aspect_ratio, r.title_snapshot, r.pos_x, r.pos_y, r.attempt_seq, r.revision, r.status, r.task_id, "
        "r.history_cover_id, r.local_file_path, r.export_warning, r.error_code, r.error_message, r.created_at, "
        "r.updated_at FROM result_cards r LEFT JOIN generation_batches b ON b.id = r.batch_id "
        "WHERE r.project_id = ?1 ORDER BY r.created_at ASC"));
    stmt.bind_all(project_id);
    std::vector<ResultCard> cards;
    cards.reserve(expected);
    while (TRY(stmt.step())) {
        auto& c = cards.emplace_back();
        c.id = TRY(stmt.text_strict(0));
        c.job_id = TRY(stmt.text_strict(1));
        c.project_id = TRY(stmt.text_strict(2));
        c.batch_id = TRY(stmt.text_strict(3));
        c.batch_index = TRY(stmt.int64_strict(4));
        c.generator_card_id = TRY(stmt.text_strict(5));
        c.aspect_ratio = TRY(stmt.text_strict(6));
        c.title_snapshot = TRY(stmt.text_strict(7));
        c.pos_x = TRY(stmt.double_strict(8));
        c.pos_y = TRY(stmt.double_strict(9));
        c.attempt_seq = TRY(stmt.int64_strict(10));
        c.revision = TRY(stmt.int64_strict(11));
        c.status = TRY(stmt.text_strict(12));
        c.task_id = TRY(stmt.optional_text_strict(13));
        c.history_cover_id = TRY(stmt.optional_text_strict(14));
        c.local_file_path = TRY(stmt.optional_text_strict(15));
        c.export_warning = TRY(stmt.optional_text_strict(16));
        c.error_code = TRY(stmt.optional_text_strict(17));
        c.error_message = TRY(stmt.optional_text_strict(18));
        c.created_at = TRY(stmt.int64_strict(19));
        c.updated_at = TRY(stmt.int64_strict(20));
    }
    return cards;
}

Result<std::vector<CanvasImageCard>> select_image_cards(const db::Connection& conn, std::string_view project_id) {
    auto stmt = TRY(db::Statement::prepare(conn,
        "SELECT id, project_id, title, aspect_ratio, natural_width, natural_height, local_file_path, pos_x, "
        "pos_y, created_at, updated_at FROM canvas_image_cards WHERE project_id = ?1 ORDER BY created_at ASC"));
    stmt.bind_all(project_id);
    std::vector<CanvasImageCard> cards;
    while (TRY(stmt.step())) {
        auto& c = cards.emplace_back();
        c.id = TRY(stmt.text_strict(0));
        c.project_id = TRY(stmt.text_strict(1));
        c.title = TRY(stmt.text_strict(2));
        c.aspect_ratio = TRY(stmt.text_strict(3));
        c.natural_width = natural_size_from_stored(TRY(stmt.int64_strict(4)));
        c.natural_height = natural_size_from_stored(TRY(stmt.int64_strict(5)));
        c.local_file_path = TRY(stmt.text_strict(6));
        c.pos_x = TRY(stmt.double_strict(7));
        c.pos_y = TRY(stmt.double_strict(8));
        c.created_at = TRY(stmt.int64_strict(9));
        c.updated_at = TRY(stmt.int64_strict(10));
    }
    return cards;
}

}  // namespace

Result<std::vector<CanvasProjectSummary>> WorkspaceStore::list_projects_locked(const db::Connection& conn) {
    auto stmt = TRY(db::Statement::prepare(conn,
        "SELECT p.id, p.name, p.created_at, p.updated_at, " + std::string(kCountColumns) +
        " FROM projects p ORDER BY p.updated_at DESC, p.created_at DESC"));
    std::vector<CanvasProjectSummary> projects;
    while (TRY(stmt.step())) {
        auto& p = projects.emplace_back();
        p.id = TRY(stmt.text_strict(0));
        p.name = TRY(stmt.text_strict(1));
        p.created_at = TRY(stmt.int64_strict(2));
        p.updated_at = TRY(stmt.int64_strict(3));
        p.generator_count = TRY(read_count(stmt, 4));
        p.result_count = TRY(read_count(stmt, 5));
    }
    return projects;
}

Result<std::vector<CanvasProjectSummary>> WorkspaceStore::list_projects() {
    auto guard = TRY(lock_conn());
    return list_projects_locked(guard.conn());
}

Result<CanvasProjectSnapshot> WorkspaceStore::create_project(std::string_view name) {
    std::string trimmed = trim_copy(name);
    if (trimmed.empty()) trimmed = kUnnamedProjectName;
    const std::string id = new_id("proj_");
    const std::int64_t now = now_epoch_sec();
    {
        auto guard = TRY(lock_conn());
        auto insert = TRY(db::Statement::prepare(guard.conn(),
            "INSERT INTO projects (id, name, seeded_initial_card, viewport_json, created_at, updated_at) "
            "VALUES (?1, ?2, 1, ?3, ?4, ?5)"));
        insert.bind_all(id, trimmed, CanvasViewport{}.to_json_text(), now, now);
        TRY(insert.run());
    }
    return load_project(id);
}

Result<CanvasProjectSummary> WorkspaceStore::rename_project(std::string_view project_id, std::string_view name) {
    const std::string trimmed = trim_copy(name);
    if (trimmed.empty()) return fail(StudioError::validation("工程名称不能为空"));
    const std::int64_t now = now_epoch_sec();
    {
        auto guard = TRY(lock_conn());
        auto update = TRY(db::Statement::prepare(guard.conn(),
            "UPDATE projects SET name = ?1, updated_at = ?2 WHERE id = ?3"));
        update.bind_all(trimmed, now, project_id);
        if (TRY(update.run()) == 0) return fail(StudioError::not_found("未找到该画布工程"));
    }
    auto projects = TRY(list_projects());
    const auto found = std::ranges::find(projects, project_id, &CanvasProjectSummary::id);
    if (found == projects.end()) return fail(StudioError::not_found("未找到该画布工程"));
    return std::move(*found);
}

Result<std::vector<CanvasProjectSummary>> WorkspaceStore::delete_project(std::string_view project_id) {
    {
        auto guard = TRY(lock_conn());
        auto remove = TRY(db::Statement::prepare(guard.conn(), "DELETE FROM projects WHERE id = ?1"));
        remove.bind_all(project_id);
        TRY(remove.run());
    }
    TRY(ensure_default_project());
    return list_projects();
}

Result<CanvasProjectSnapshot> WorkspaceStore::load_project_locked(const db::Connection& conn,
                                                                  std::string_view project_id) {
    CanvasProjectSnapshot snapshot;
    {
        auto stmt = TRY(db::Statement::prepare(conn,
            "SELECT p.id, p.name, p.viewport_json, p.created_at, p.updated_at, " + std::string(kCountColumns) +
            " FROM projects p WHERE p.id = ?1"));
        stmt.bind_all(project_id);
        if (!TRY(stmt.step())) return fail(StudioError::not_found("画布工程不存在"));
        auto& p = snapshot.project;
        p.id = TRY(stmt.text_strict(0));
        p.name = TRY(stmt.text_strict(1));
        // An unreadable stored viewport shows the default one; the stored text stays as it is.
        snapshot.viewport = CanvasViewport::from_json_text(TRY(stmt.text_strict(2))).value_or(CanvasViewport{});
        p.created_at = TRY(stmt.int64_strict(3));
        p.updated_at = TRY(stmt.int64_strict(4));
        p.generator_count = TRY(read_count(stmt, 5));
        p.result_count = TRY(read_count(stmt, 6));
    }
    snapshot.generator_cards =
        TRY(select_generator_cards_locked(conn, project_id, false, snapshot.project.generator_count));
    snapshot.batches = TRY(select_batches(conn, project_id));
    snapshot.result_cards = TRY(select_result_cards(conn, project_id, snapshot.project.result_count));
    snapshot.image_cards = TRY(select_image_cards(conn, project_id));
    return snapshot;
}

Result<CanvasProjectSnapshot> WorkspaceStore::load_project(std::string_view project_id) {
    auto guard = TRY(lock_conn());
    return load_project_locked(guard.conn(), project_id);
}

Result<void> WorkspaceStore::ensure_default_project() {
    auto guard = TRY(lock_conn());
    const auto& conn = guard.conn();
    if (TRY(conn.query_int64("SELECT COUNT(*) FROM projects")) > 0) return {};
    const std::int64_t now = now_epoch_sec();
    auto insert = TRY(db::Statement::prepare(conn,
        "INSERT INTO projects (id, name, seeded_initial_card, viewport_json, created_at, updated_at) "
        "VALUES (?1, ?2, 0, ?3, ?4, ?5)"));
    insert.bind_all(new_id("proj_"), kDefaultProjectName, CanvasViewport{}.to_json_text(), now, now);
    TRY(insert.run());
    return {};
}

}  // namespace lumacrest
