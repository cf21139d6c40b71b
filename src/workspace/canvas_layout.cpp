/*
 * Stores canvas positions and the viewport of one project. The finiteness check and the write are
 * separate steps: the write does no checking of its own, so the check has to come first. The write
 * stamps the project row, then routes each patch to the table of its card kind. An error returns
 * at once and leaves earlier updates in the caller's transaction, which has to be rolled back.
 */
#include "workspace/canvas_layout.h"

#include "util/clock.h"
#include "workspace/vocabulary.h"

#include <algorithm>
#include <cmath>

namespace lumacrest {

namespace {

// An absent viewport passes, since nothing of it will be written.
bool viewport_is_finite(const std::optional<CanvasViewport>& viewport) {
    return !viewport || (std::isfinite(viewport->x) && std::isfinite(viewport->y) && std::isfinite(viewport->zoom));
}

bool patches_are_finite(std::span<const NodePositionPatch> patches) {
    return std::ranges::all_of(
        patches, [](const NodePositionPatch& p) { return std::isfinite(p.pos_x) && std::isfinite(p.pos_y); });
}

}  // namespace

Result<void> check_layout_is_finite(const std::optional<CanvasViewport>& viewport,
                                    std::span<const NodePositionPatch> patches) {
    if (!viewport_is_finite(viewport)) return fail(StudioError::validation("画布视图参数必须是有效数字"));
    if (!patches_are_finite(patches)) return fail(StudioError::validation("卡片坐标必须是有效数字"));
    return {};
}

Result<void> write_canvas_layout(const db::Connection& conn, std::string_view project_id,
                                 const std::optional<CanvasViewport>& viewport,
                                 std::span<const NodePositionPatch> patches) {
    const std::int64_t now = now_epoch_sec();
    if (viewport) {
        auto update =
            TRY(db::Statement::prepare(conn, "UPDATE projects SET viewport_json = ?1, updated_at = ?2 WHERE id = ?3"));
        update.bind_all(to_json_text(*viewport), now, project_id);
        TRY(update.run());
    } else {
        // Without a viewport the stored viewport_json must survive, so only the timestamp changes.
        auto touch = TRY(db::Statement::prepare(conn, "UPDATE projects SET updated_at = ?1 WHERE id = ?2"));
        touch.bind_all(now, project_id);
        TRY(touch.run());
    }

    // Each statement is prepared once and reused for all patches. Matching project_id as well as
    // id keeps a patch from moving a card of another project.
    auto move_image = TRY(db::Statement::prepare(
        conn,
        "UPDATE canvas_image_cards SET pos_x = ?1, pos_y = ?2, updated_at = ?3 WHERE id = ?4 AND project_id = ?5"));
    auto move_result = TRY(db::Statement::prepare(
        conn, "UPDATE result_cards SET pos_x = ?1, pos_y = ?2, updated_at = ?3 WHERE id = ?4 AND project_id = ?5"));
    auto move_generator = TRY(db::Statement::prepare(
        conn, "UPDATE generator_cards SET pos_x = ?1, pos_y = ?2, updated_at = ?3 WHERE id = ?4 AND project_id = ?5"));
    for (const auto& patch : patches) {
        db::Statement* move = patch.node_kind == kImageNodeKind       ? &move_image
                              : patch.node_kind == kResultNodeKind    ? &move_result
                              : patch.node_kind == kGeneratorNodeKind ? &move_generator
                                                                      : nullptr;
        if (!move) continue;
        // SQLite refuses new bindings on a statement that has been stepped and not reset. If two
        // patches name the same card, the later one wins.
        TRY(move->reset());
        move->bind_all(patch.pos_x, patch.pos_y, now, patch.id, project_id);
        TRY(move->run());
    }
    return {};
}

}  // namespace lumacrest
