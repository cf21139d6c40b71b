#include "util/clock.h"
#include "util/ids.h"
#include "workspace/workspace_store.h"

namespace lumacrest {

Result<void> WorkspaceStore::ensure_default_project() {
    auto guard = TRY(lock_conn());
    const auto& conn = guard.conn();
    if (TRY(conn.query_int64("SELECT COUNT(*) FROM projects")) > 0) return {};
    const std::int64_t now = now_epoch_sec();
    auto insert = TRY(db::Statement::prepare(conn,
        "INSERT INTO projects (id, name, seeded_initial_card, viewport_json, created_at, updated_at) "
        "VALUES (?1, ?2, 0, ?3, ?4, ?5)"));
    insert.bind_all(new_id("proj_"), "默认爆款封面画布", CanvasViewport{}.to_json_text(), now, now);
    TRY(insert.run());
    return {};
}

}  // namespace lumacrest
