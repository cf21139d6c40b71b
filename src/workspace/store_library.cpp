/*
 * Keeps the template library and the product logos in step across two places, database rows and
 * image files in managed folders. Reads and row changes run under the connection lock, while image
 * files are written and removed outside it. An added image is checked first, then written, then
 * named by a row, and the file goes again if the row is not stored. A delete runs the other way
 * round: the row goes first, then the file it freed. Apart from the import of a single template,
 * edits answer with the whole library or logo list, read afresh.
 */
#include "workspace/workspace_store.h"

#include "delivery/image_gate.h"
#include "util/clock.h"
#include "util/files.h"
#include "util/ids.h"
#include "workspace/aspect_ratio.h"
#include "workspace/asset_references.h"
#include "workspace/product_logos.h"
#include "workspace/template_library.h"

#include <type_traits>

namespace lumacrest {

namespace fs = std::filesystem;

namespace {

// A row that names `file` is inserted by `insert` under the lock, which sets `stored` once the row
// is in; when it is not, the file goes again, outside the lock, since nothing would ever show or
// remove it.
template <typename Insert>
std::invoke_result_t<Insert&, const db::Connection&, bool&> insert_naming_file(WorkspaceStore& store,
                                                                               const fs::path& file, Insert insert) {
    using Answer = std::invoke_result_t<Insert&, const db::Connection&, bool&>;
    // Tracks the row and not the answer, because the two can differ: when the insert succeeds but
    // a later read in the same callback fails, the answer is an error while the file must stay,
    // since a stored row names it.
    bool stored = false;
    // The inner lambda catches the early returns of TRY. Written straight into the function, a
    // failed lock or insert would leave at once and skip the clean-up below. The guard also ends
    // with the lambda, so the file is removed without the lock.
    Answer answer = [&]() -> Answer {
        auto guard = TRY(store.lock_conn());
        return insert(guard.conn(), stored);
    }();
    if (!stored) remove_file_quietly(file);
    return answer;
}

}  // namespace

// ---- Template library ----

Result<TemplateLibrarySnapshot> WorkspaceStore::query_template_library_conn(const ConnGuard& guard) {
    // Takes no lock of its own: the guard passed in shows that the caller holds it, which lets
    // several reads share one hold.
    return select_template_library(guard.conn());
}

Result<TemplateLibrarySnapshot> WorkspaceStore::load_template_library() {
    auto guard = TRY(lock_conn());
    return select_template_library(guard.conn());
}

Result<TemplateLibrarySnapshot> WorkspaceStore::create_template_group(std::string_view name) {
    // The name is trimmed and cut before the lock is taken, so a blank one is refused without
    // waiting for the connection.
    const std::string kept = TRY(group_name_to_store(name, "请输入分组名称"));
    auto guard = TRY(lock_conn());
    TRY(insert_template_group(guard.conn(), kept));
    return select_template_library(guard.conn());
}

Result<TemplateLibrarySnapshot> WorkspaceStore::rename_template_group(std::string_view group_id,
                                                                      std::string_view name) {
    const std::string kept = TRY(group_name_to_store(name, "分组名称不能为空"));
    auto guard = TRY(lock_conn());
    TRY(rename_template_group_row(guard.conn(), group_id, kept));
    return select_template_library(guard.conn());
}

Result<TemplateLibrarySnapshot> WorkspaceStore::delete_template_group(std::string_view group_id,
                                                                      bool delete_templates) {
    // Refuses the default group's id before the lock; the row function tests the stored is_default
    // flag again.
    TRY(check_template_group_deletable(group_id));
    std::vector<std::string> freed;
    {
        auto guard = TRY(lock_conn());
        freed = TRY(delete_template_group_rows(guard.conn(), group_id, delete_templates));
    }
    // Runs only once the rows are gone for good. When the templates were moved rather than
    // deleted, the list is empty and no file is touched.
    for (const auto& path : freed) remove_stored_file_quietly(path);
    // A second hold, so the snapshot can also show changes another thread made during the file
    // removal. An error from here on does not mean that the delete failed.
    auto guard = TRY(lock_conn());
    return select_template_library(guard.conn());
}

Result<TemplateLibrarySnapshot> WorkspaceStore::move_template_item(std::string_view template_id,
                                                                   std::string_view target_group_id) {
    auto guard = TRY(lock_conn());
    TRY(move_template_item_row(guard.conn(), template_id, target_group_id));
    return select_template_library(guard.conn());
}

Result<TemplateLibrarySnapshot> WorkspaceStore::rename_template_item(std::string_view template_id,
                                                                     std::string_view title) {
    const std::string kept = TRY(template_title_to_store(title));
    auto guard = TRY(lock_conn());
    TRY(rename_template_item_row(guard.conn(), template_id, kept));
    return select_template_library(guard.conn());
}

Result<TemplateLibrarySnapshot> WorkspaceStore::delete_template_item(std::string_view template_id) {
    std::optional<std::string> freed;
    {
        // The inner scope releases the lock before the file is removed and before the lock is
        // taken again below.
        auto guard = TRY(lock_conn());
        freed = TRY(delete_template_item_row(guard.conn(), template_id));
    }
    // Empty for a built-in template and for an image still in use, so both keep their file.
    if (freed) remove_stored_file_quietly(*freed);
    auto guard = TRY(lock_conn());
    return select_template_library(guard.conn());
}

// Two holds of the lock with the file written between them; a group deleted in that gap fails the
// insert on its foreign key, and the file goes again.
Result<CoverTemplateRecord> WorkspaceStore::add_custom_template_from_bytes(std::string_view group_id,
                                                                           std::string_view title,
                                                                           std::span<const std::uint8_t> bytes) {
    // Nothing is stored for bytes that fail this check, and the file extension further down comes
    // from this inspection, not from the caller.
    const ImageInspection image = TRY(validate_and_inspect_image_bytes(bytes));
    CoverTemplateRecord record;
    record.native_aspect_ratio = std::string(snap_aspect_ratio(image.width, image.height));
    record.title = imported_template_title(title);
    {
        auto guard = TRY(lock_conn());
        // Settled before the file is written, so a failure here leaves no file behind. An unknown
        // group id becomes the default group.
        record.group_id = TRY(group_for_import(guard.conn(), group_id));
    }
    record.id = new_id("tpl_custom_");
    // Named after the new id, so two imports with the same title get separate files.
    const fs::path file = managed_dir(kTemplatesFolder) / (record.id + "." + image.extension);
    record.local_asset_path = path_to_text(file);
    TRY(write_file_bytes(file, bytes));

    record.recommended_workflow_id = std::string(kRecreateWorkflowId);
    record.default_pop_fx = kKeepOriginalPopFx;
    record.is_builtin = false;
    record.created_at = record.updated_at = now_epoch_sec();
    // The callback captures record by reference, which holds because insert_naming_file runs it
    // before returning.
    return insert_naming_file(*this, file,
                              [&](const db::Connection& conn, bool& stored) -> Result<CoverTemplateRecord> {
                                  TRY(insert_template_row(conn, record));
                                  stored = true;
                                  return record;
                              });
}

Result<bool> WorkspaceStore::is_asset_referenced_by_any_card(const ConnGuard& guard, std::string_view path) {
    // For callers that already hold the lock and need the answer to stay true for their next step
    // under the same hold.
    return asset_referenced_by_cards_or_open_jobs(guard.conn(), path);
}

// ---- Product logos ----

Result<std::vector<ProductLogoRecord>> WorkspaceStore::query_product_logos_conn(const ConnGuard& guard) {
    return select_product_logos(guard.conn());
}

Result<std::vector<ProductLogoRecord>> WorkspaceStore::list_product_logos() {
    auto guard = TRY(lock_conn());
    return select_product_logos(guard.conn());
}

Result<std::vector<ProductLogoRecord>> WorkspaceStore::add_product_logo_from_bytes(
    std::string_view name, const std::vector<std::string>& keywords, std::span<const std::uint8_t> bytes) {
    const ImageInspection image = TRY(validate_and_inspect_image_bytes(bytes));
    // Unlike the update path, adding can't be refused for its name or keywords: this call answers
    // a plain LogoEdit, not a Result.
    LogoEdit edit = logo_edit_for_add(name, keywords);
    ProductLogoRecord logo;
    logo.id = new_id("logo_custom_");
    logo.name = std::move(edit.name);
    logo.keywords = std::move(edit.keywords);
    const fs::path file = managed_dir(kLogosFolder) / (logo.id + "." + image.extension);
    logo.local_asset_path = path_to_text(file);
    TRY(write_file_bytes(file, bytes));

    logo.is_builtin = false;
    logo.created_at = logo.updated_at = now_epoch_sec();
    return insert_naming_file(*this, file,
                              [&](const db::Connection& conn, bool& stored) -> Result<std::vector<ProductLogoRecord>> {
                                  TRY(insert_product_logo_row(conn, logo));
                                  // Set before the list is read, so a failed read reports an error
                                  // but keeps the image of the logo just stored.
                                  stored = true;
                                  return select_product_logos(conn);
                              });
}

// The logo is looked up before a new image file is named after it, so an id that names no logo
// never becomes part of a file name. The new file is written between two holds of the lock and
// goes again when the update is not stored.
Result<std::vector<ProductLogoRecord>> WorkspaceStore::update_product_logo(
    std::string_view logo_id, std::string_view name, const std::vector<std::string>& keywords,
    std::optional<std::span<const std::uint8_t>> image) {
    // Checked first, so a refused name or keyword list costs neither an image check nor a file.
    const LogoEdit edit = TRY(logo_edit_for_update(name, keywords));
    std::optional<fs::path> new_file;
    std::optional<std::string> new_path;
    if (image) {
        const ImageInspection inspected = TRY(validate_and_inspect_image_bytes(*image));
        std::string stored_id;
        {
            auto guard = TRY(lock_conn());
            stored_id = TRY(find_product_logo_id(guard.conn(), logo_id));
        }
        // The fresh id after the logo's own id gives each new image its own name, so the old image
        // is not overwritten and stays whole if the update fails.
        new_file = managed_dir(kLogosFolder) / (stored_id + "_" + new_id("") + "." + inspected.extension);
        new_path = path_to_text(*new_file);
        TRY(write_file_bytes(*new_file, *image));
    }

    std::optional<std::string> freed;
    if (new_file) {
        freed = TRY(insert_naming_file(
            *this, *new_file, [&](const db::Connection& conn, bool& stored) -> Result<std::optional<std::string>> {
                // Hands back the path of the image that was replaced, to be removed once the row
                // names the new one.
                auto previous = TRY(update_product_logo_row(conn, logo_id, edit, new_path));
                stored = true;
                return previous;
            }));
    } else {
        auto guard = TRY(lock_conn());
        // Without a new image the path is passed as nullopt and the answer is dropped, so freed
        // stays empty and no file is removed.
        TRY(update_product_logo_row(guard.conn(), logo_id, edit, std::nullopt));
    }
    // Comes last, after the row has moved to the new image; removing it earlier could leave the
    // row naming a missing file.
    if (freed) remove_stored_file_quietly(*freed);
    auto guard = TRY(lock_conn());
    return select_product_logos(guard.conn());
}

Result<std::vector<ProductLogoRecord>> WorkspaceStore::delete_product_logo(std::string_view logo_id) {
    std::optional<std::string> freed;
    {
        auto guard = TRY(lock_conn());
        // Only the path is taken out of this scope; the file itself is removed after the lock is
        // released.
        freed = TRY(delete_product_logo_row(guard.conn(), logo_id));
    }
    if (freed) remove_stored_file_quietly(*freed);
    auto guard = TRY(lock_conn());
    return select_product_logos(guard.conn());
}

std::vector<std::string> WorkspaceStore::normalize_logo_keywords(std::string_view name,
                                                                 const std::vector<std::string>& keywords) {
    // The namespace must be spelled out: inside the class the bare name finds this method first,
    // which would call itself without end. No lock is needed, as no row is read.
    return lumacrest::normalize_logo_keywords(name, keywords);
}

}  // namespace lumacrest
