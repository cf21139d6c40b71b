// The store's canvas image cards, ad-hoc imports and history gallery.
#include "workspace/workspace_store.h"

#include "util/files.h"
#include "workspace/history_gallery.h"
#include "workspace/image_cards.h"

namespace lumacrest {

namespace fs = std::filesystem;

// ---- Canvas image cards and ad-hoc imports ----

// The picture is checked and written without the lock, then placed and stored under one hold.
Result<CanvasImageCard> WorkspaceStore::create_canvas_image_card_from_bytes(std::string_view project_id,
                                                                            std::string_view title,
                                                                            std::optional<double> pos_x,
                                                                            std::optional<double> pos_y,
                                                                            std::span<const std::uint8_t> bytes) {
    TRY(check_image_card_position(pos_x, pos_y));
    UploadedImage upload = TRY(write_upload_copy(managed_dir(kUploadsFolder), bytes));
    const fs::path file = upload.file;
    auto inserted = [&]() -> Result<CanvasImageCard> {
        auto guard = TRY(lock_conn());
        return insert_canvas_image_card(guard.conn(),
                                        {std::string(project_id), std::string(title), pos_x, pos_y, std::move(upload)});
    }();
    // No card names the copy, and nothing else ever would: it goes now.
    if (!inserted) remove_file_quietly(file);
    return inserted;
}

Result<CanvasImageCard> WorkspaceStore::get_canvas_image_card(std::string_view image_card_id) {
    auto guard = TRY(lock_conn());
    return found_or(select_canvas_image_card(guard.conn(), image_card_id), kImageCardNotFound);
}

Result<void> WorkspaceStore::delete_canvas_image_card(std::string_view image_card_id) {
    auto guard = TRY(lock_conn());
    return delete_canvas_image_card_row(guard.conn(), image_card_id);
}

Result<std::string> WorkspaceStore::import_ad_hoc_image(std::span<const std::uint8_t> bytes) {
    const UploadedImage upload = TRY(write_upload_copy(managed_dir(kUploadsFolder), bytes));
    return path_to_text(upload.file);
}

// ---- History gallery ----

Result<std::vector<HistoryCover>> WorkspaceStore::list_history_covers(std::optional<std::string_view> aspect_ratio,
                                                                      std::optional<std::string_view> project_id,
                                                                      std::optional<std::string_view> search_query) {
    const HistoryFilter filter = HistoryFilter::from_page(aspect_ratio, project_id, search_query);
    auto guard = TRY(lock_conn());
    return select_history_covers(guard.conn(), filter);
}

// The file goes first, outside the lock; the rows change only when it is gone.
Result<std::vector<std::string>> WorkspaceStore::delete_history_cover(std::string_view history_id) {
    std::optional<std::string> file;
    {
        auto guard = TRY(lock_conn());
        file = TRY(select_history_cover_file(guard.conn(), history_id));
    }
    if (!file) return std::vector<std::string>{};
    TRY(remove_history_cover_file(*file));
    auto guard = TRY(lock_conn());
    return delete_history_cover_rows(guard.conn(), history_id);
}

}  // namespace lumacrest
