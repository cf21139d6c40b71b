// The store's derivations: a new generator card beside a finished cover or a canvas picture.
#include "workspace/workspace_store.h"

#include "util/files.h"
#include "workspace/derivation.h"
#include "workspace/image_cards.h"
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

}  // namespace lumacrest
