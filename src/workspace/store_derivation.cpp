// The store's derivations: a new generator card beside a finished cover or a canvas picture.
#include "workspace/workspace_store.h"

#include "util/files.h"
#include "workspace/derivation.h"
#include "workspace/image_cards.h"
#include "workspace/ledger.h"
#include "workspace/placement.h"
#include "workspace/settings.h"
#include "workspace/vocabulary.h"

#include <filesystem>

namespace lumacrest {

namespace {

// Whether the file system can tell anything about the path: a source whose file is gone cannot be
// the reference of a new card.
bool file_metadata_readable(std::string_view path_text) {
    const auto path = path_from_text(path_text);
    if (!path) return false;
    std::error_code ec;
    const auto status = std::filesystem::status(*path, ec);
    return !ec && std::filesystem::exists(status);
}

constexpr std::string_view kResultCardNotFound = "结果卡不存在";

// The x of the right-most card of the batch, or the card's own when the batch holds no other.
Result<double> rightmost_x_of_batch(const db::Connection& conn, const ResultCard& card) {
    auto stmt =
        TRY(db::Statement::prepare(conn, "SELECT COALESCE(MAX(pos_x), ?1) FROM result_cards WHERE batch_id = ?2"));
    stmt.bind_all(card.pos_x, card.batch_id);
    if (!TRY(stmt.step())) return card.pos_x;
    return stmt.double_strict(0);
}

}  // namespace

// The source is read under one hold, its file looked at without the lock, and the card created
// under a second hold.
Result<GeneratorCard> WorkspaceStore::promote_image_card_to_generator(std::string_view image_card_id) {
    const CanvasImageCard source = TRY([&]() -> Result<CanvasImageCard> {
        auto guard = TRY(lock_conn());
        return found_or(select_canvas_image_card(guard.conn(), image_card_id), kImageCardNotFound);
    }());
    if (!file_metadata_readable(source.local_file_path))
        return fail(StudioError::not_found("该图片卡对应的本地图片文件不存在，无法衍生生成卡"));

    auto guard = TRY(lock_conn());
    const AppSettings settings = TRY(select_settings(guard.conn()));
    return insert_generator_card(guard.conn(), {.project_id = source.project_id,
                                                .workflow_id = std::string(kRecreateWorkflowId),
                                                .x = source.pos_x + kDerivedCardOffset,
                                                .y = source.pos_y,
                                                .params = params_derived_from_image(source, settings),
                                                .source_card_id = source.id});
}

// The card is read under one hold, its file looked at without the lock, then the batch's extent
// and the job's snapshot are read and the new card created under a second hold.
Result<GeneratorCard> WorkspaceStore::promote_result_to_generator(std::string_view result_card_id) {
    const ResultCard source = TRY([&]() -> Result<ResultCard> {
        auto guard = TRY(lock_conn());
        return found_or(query_result_card_opt(guard.conn(), result_card_id), kResultCardNotFound);
    }());
    if (!source.local_file_path)
        return fail(StudioError::validation("仅已生成成功且本地原图存在的结果卡可衍生新生成卡"));
    if (!file_metadata_readable(*source.local_file_path))
        return fail(StudioError::not_found("该结果图的本地文件已从历史成片库清理，无法继续衍生"));

    auto guard = TRY(lock_conn());
    const double rightmost = TRY(rightmost_x_of_batch(guard.conn(), source));
    const GenerationJobRecord job = TRY(found_or(query_job_by_id(guard.conn(), source.job_id), "未找到源批次快照"));
    return insert_generator_card(guard.conn(), {.project_id = source.project_id,
                                                .workflow_id = std::string(kRetitleWorkflowId),
                                                .x = rightmost + kDerivedCardOffset,
                                                .y = source.pos_y,
                                                .params = params_derived_from_result(job.params, source),
                                                .source_card_id = source.id});
}

}  // namespace lumacrest
