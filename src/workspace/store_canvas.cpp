/*
 * The store's entry points for projects, canvas layout and generator cards. Each takes the
 * connection lock and hands the connection to row-level helpers, which do the SQL. Where several
 * steps must stand or fall together, a transaction is opened after the lock; being declared later,
 * it is also destroyed first, so it ends while the lock is still held. Results are read back
 * before the commit, so a failed read leaves without committing.
 */
#include "workspace/auto_arrange.h"
#include "workspace/canvas_layout.h"
#include "workspace/generator_cards.h"
#include "workspace/projects.h"
#include "workspace/workspace_store.h"

namespace lumacrest {

Result<std::vector<CanvasProjectSummary>> WorkspaceStore::list_projects() {
    auto guard = TRY(lock_conn());
    return select_project_summaries(guard.conn());
}

Result<CanvasProjectSnapshot> WorkspaceStore::create_project(std::string_view name) {
    auto guard = TRY(lock_conn());
    auto tx = TRY(db::Transaction::begin(guard.conn(), db::TxMode::Deferred));
    const std::string id = TRY(insert_project(guard.conn(), name));
    auto snapshot = TRY(select_project_snapshot(guard.conn(), id));
    TRY(tx.commit());
    return snapshot;
}

Result<CanvasProjectSummary> WorkspaceStore::rename_project(std::string_view project_id, std::string_view name) {
    auto guard = TRY(lock_conn());
    auto tx = TRY(db::Transaction::begin(guard.conn(), db::TxMode::Deferred));
    auto summary = TRY(rename_project_row(guard.conn(), project_id, name));
    TRY(tx.commit());
    return summary;
}

// The order matters: after the last project is deleted, the default one is put in before the list
// is read, so the returned list already shows it. One transaction covers all three steps, so a
// state without a project is never committed. The row helper is called instead of
// `ensure_default_project`, which would ask for the lock again while it is held here.
Result<std::vector<CanvasProjectSummary>> WorkspaceStore::delete_project(std::string_view project_id) {
    auto guard = TRY(lock_conn());
    auto tx = TRY(db::Transaction::begin(guard.conn(), db::TxMode::Deferred));
    TRY(delete_project_row(guard.conn(), project_id));
    // The store always keeps one project.
    TRY(ensure_default_project_row(guard.conn()));
    auto projects = TRY(select_project_summaries(guard.conn()));
    TRY(tx.commit());
    return projects;
}

Result<CanvasProjectSnapshot> WorkspaceStore::load_project(std::string_view project_id) {
    auto guard = TRY(lock_conn());
    return select_project_snapshot(guard.conn(), project_id);
}

Result<void> WorkspaceStore::ensure_default_project() {
    auto guard = TRY(lock_conn());
    return ensure_default_project_row(guard.conn());
}

// ---- Canvas layout ----

Result<void> WorkspaceStore::save_canvas_layout(std::string_view project_id,
                                                const std::optional<CanvasViewport>& viewport,
                                                std::span<const NodePositionPatch> patches) {
    // Needs no connection, so a rejected layout neither waits for the lock nor opens a
    // transaction.
    TRY(check_layout_is_finite(viewport, patches));
    auto guard = TRY(lock_conn());
    auto tx = TRY(db::Transaction::begin(guard.conn(), db::TxMode::Deferred));
    TRY(write_canvas_layout(guard.conn(), project_id, viewport, patches));
    return tx.commit();
}

Result<CanvasProjectSnapshot> WorkspaceStore::auto_arrange_project(std::string_view project_id) {
    auto guard = TRY(lock_conn());
    auto tx = TRY(db::Transaction::begin(guard.conn(), db::TxMode::Deferred));
    // The positions are worked out from a snapshot read inside the same transaction and lock hold
    // that writes them, so no other user of the store can move a card in between. No viewport is
    // handed to the writer, just the position patches.
    const auto patches = arrange_canvas(TRY(select_project_snapshot(guard.conn(), project_id)));
    TRY(write_canvas_layout(guard.conn(), project_id, std::nullopt, patches));
    // Read again because the first snapshot still holds the old positions.
    auto arranged = TRY(select_project_snapshot(guard.conn(), project_id));
    TRY(tx.commit());
    return arranged;
}

// ---- Generator cards ----

Result<GeneratorCard> WorkspaceStore::create_generator_card(NewGeneratorCard card) {
    auto guard = TRY(lock_conn());
    return insert_generator_card(guard.conn(), std::move(card));
}

Result<GeneratorCard> WorkspaceStore::update_generator_card(std::string_view card_id, std::string_view workflow_id,
                                                            const GeneratorCardParams& params, bool remember_ratios) {
    auto guard = TRY(lock_conn());
    // No transaction is opened here. The lock stays held through the read below, so the card
    // returned is the one just written; if that read fails, the caller gets an error although the
    // update has already run.
    TRY(update_generator_card_row(guard.conn(), card_id, workflow_id, params, remember_ratios));
    return found_or(select_generator_card(guard.conn(), card_id), "生成器卡不存在");
}

Result<GeneratorCard> WorkspaceStore::get_generator_card(std::string_view card_id) {
    auto guard = TRY(lock_conn());
    return found_or(select_generator_card(guard.conn(), card_id), "生成器卡不存在");
}

Result<void> WorkspaceStore::delete_generator_card(std::string_view card_id) {
    auto guard = TRY(lock_conn());
    return delete_generator_card_row(guard.conn(), card_id);
}

// Having no default persona is a success with an empty optional, whereas a missing generator card
// is an error in `get_generator_card`.
Result<std::optional<PersonaPhoto>> WorkspaceStore::get_default_persona() {
    auto guard = TRY(lock_conn());
    return select_default_persona(guard.conn());
}

// Callers must tell two outcomes without a card apart: an error, and a success whose optional is
// empty.
Result<std::optional<GeneratorCard>> WorkspaceStore::seed_starter_card_once(std::string_view project_id,
                                                                            std::string_view workflow_id,
                                                                            const GeneratorCardParams& params) {
    auto guard = TRY(lock_conn());
    return seed_starter_card(guard.conn(), project_id, workflow_id, params);
}

}  // namespace lumacrest
