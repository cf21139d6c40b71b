#include "delivery/image_gate.h"
#include "delivery/picked_image_file.h"
#include "util/clock.h"
#include "util/files.h"
#include "util/ids.h"
#include "util/text.h"
#include "workspace/portraits.h"
#include "workspace/workspace_store.h"

namespace lumacrest {

namespace fs = std::filesystem;

namespace {

// The given label, else the file's stem when it is UTF-8; a blank result is numbered later.
std::string label_for_picked(const fs::path& path, const std::optional<std::string>& label) {
    if (label) return *label;
    const std::string stem = path.stem().native();
    if (stem.empty() || !is_valid_utf8(stem)) return "本人人像";
    return stem;
}

}  // namespace

Result<std::vector<PersonaPhoto>> WorkspaceStore::list_personas() {
    auto guard = TRY(lock_conn());
    return select_personas(guard.conn());
}

Result<PersonaPhoto> WorkspaceStore::add_persona_from_path(const fs::path& path, std::optional<std::string> label,
                                                           bool make_default) {
    const Bytes bytes = TRY(read_picked_image_file(path));
    return add_persona_image(label_for_picked(path, label), bytes, make_default);
}

Result<PersonaPhoto> WorkspaceStore::add_persona_from_bytes(std::string_view label, std::span<const std::uint8_t> bytes,
                                                            bool make_default) {
    return add_persona_image(label, bytes, make_default);
}

// Three steps, so the image is examined and written without the lock: a first look whether the
// library has room, the file, then the row (which counts again).
Result<PersonaPhoto> WorkspaceStore::add_persona_image(std::string_view label, std::span<const std::uint8_t> bytes,
                                                       bool make_default) {
    {
        auto guard = TRY(lock_conn());
        TRY(check_persona_room(guard.conn()));
    }
    const ImageInspection image = TRY(validate_and_inspect_image_bytes(bytes));
    PersonaPhoto photo;
    photo.id = new_id("per_");
    const fs::path file = managed_dir(kPersonasFolder) / (photo.id + "." + image.extension);
    photo.local_file_path = path_to_text(file);
    TRY(write_file_bytes(file, bytes));
    photo.created_at = now_epoch_sec();

    auto inserted = [&]() -> Result<PersonaPhoto> {
        auto guard = TRY(lock_conn());
        return insert_persona_row(guard.conn(), std::move(photo), label, make_default);
    }();
    // A file without a row is never shown nor cleaned up later, so it goes now.
    if (!inserted) remove_file_quietly(file);
    return inserted;
}

Result<std::vector<PersonaPhoto>> WorkspaceStore::delete_persona(std::string_view persona_id) {
    std::optional<DeletedPersona> deleted;
    std::vector<PersonaPhoto> remaining;
    {
        auto guard = TRY(lock_conn());
        deleted = TRY(delete_persona_row(guard.conn(), persona_id));
        remaining = TRY(select_personas(guard.conn()));
    }
    // Removed after the commit and outside the lock; a card that still names the file keeps it.
    if (deleted && !deleted->file_in_use) {
        remove_stored_file_quietly(deleted->file_path);
    }
    return remaining;
}

Result<std::vector<PersonaPhoto>> WorkspaceStore::set_default_persona(std::string_view persona_id) {
    auto guard = TRY(lock_conn());
    TRY(make_default_persona(guard.conn(), persona_id));
    return select_personas(guard.conn());
}

}  // namespace lumacrest
