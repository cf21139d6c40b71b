#include "delivery/image_gate.h"
#include "delivery/picked_image_file.h"
#include "util/clock.h"
#include "util/files.h"
#include "util/ids.h"
#include "util/text.h"
#include "workspace/workspace_store.h"

namespace lumacrest {

namespace fs = std::filesystem;

namespace {

StudioError persona_limit_error() {
    return StudioError::validation("常用出镜人像库最多保存 " + std::to_string(kMaxPersonas) +
                                   " 张照片，请先删除不常用的照片");
}

// The given label, else the file's stem when it is UTF-8; a blank result is numbered later.
std::string label_for_picked(const fs::path& path, const std::optional<std::string>& label) {
    if (label) return *label;
    const std::string stem = path.stem().native();
    if (stem.empty() || !is_valid_utf8(stem)) return "本人人像";
    return stem;
}

Result<std::int64_t> count_personas(const db::Connection& conn) {
    return conn.query_int64("SELECT COUNT(*) FROM personas");
}

// Adds the row unless the library filled up since the caller's first count (another add may
// have run while this one examined and wrote its image). Decides the label number and the
// default from that same count.
Result<PersonaPhoto> insert_persona(const db::Connection& conn, PersonaPhoto photo, std::string_view label,
                                    bool make_default) {
    auto tx = TRY(db::Transaction::begin(conn, db::TxMode::Deferred));
    const std::int64_t existing = TRY(count_personas(conn));
    if (existing >= static_cast<std::int64_t>(kMaxPersonas)) return fail(persona_limit_error());

    const std::string trimmed = trim_copy(label);
    photo.label = trimmed.empty() ? "出镜人像 " + std::to_string(existing + 1) : trimmed;
    photo.is_default = make_default || existing == 0;
    if (photo.is_default) TRY(conn.exec("UPDATE personas SET is_default = 0"));
    auto insert = TRY(db::Statement::prepare(conn,
        "INSERT INTO personas (id, label, local_file_path, is_default, created_at) VALUES (?1, ?2, ?3, ?4, ?5)"));
    insert.bind_all(photo.id, photo.label, photo.local_file_path, photo.is_default, photo.created_at);
    TRY(insert.run());
    TRY(tx.commit());
    return photo;
}

// Only the current parameters of generator cards count; a text that does not parse names nothing.
Result<bool> persona_file_in_use(const db::Connection& conn, std::string_view file_path) {
    auto select = TRY(db::Statement::prepare(conn, "SELECT params_json FROM generator_cards"));
    while (TRY(select.step())) {
        const auto params = GeneratorCardParams::from_json_text(TRY(select.text_strict(0)));
        if (params && params->persona_image_path == file_path) return true;
    }
    return false;
}

struct DeletedPersona {
    std::string file_path;
    bool file_in_use = false;
};

Result<std::optional<DeletedPersona>> delete_persona_row(const db::Connection& conn, std::string_view persona_id) {
    auto tx = TRY(db::Transaction::begin(conn, db::TxMode::Deferred));
    auto select = TRY(db::Statement::prepare(conn, "SELECT local_file_path, is_default FROM personas WHERE id = ?1"));
    select.bind_all(persona_id);
    if (!TRY(select.step())) return std::nullopt;
    DeletedPersona deleted{TRY(select.text_strict(0))};
    const bool was_default = TRY(select.int64_strict(1)) != 0;

    auto remove = TRY(db::Statement::prepare(conn, "DELETE FROM personas WHERE id = ?1"));
    remove.bind_all(persona_id);
    TRY(remove.run());
    if (was_default) {
        TRY(conn.exec("UPDATE personas SET is_default = 1 "
                           "WHERE id = (SELECT id FROM personas ORDER BY created_at DESC LIMIT 1)"));
    }
    deleted.file_in_use = TRY(persona_file_in_use(conn, deleted.file_path));
    TRY(tx.commit());
    return deleted;
}

Result<void> make_default_persona(const db::Connection& conn, std::string_view persona_id) {
    auto tx = TRY(db::Transaction::begin(conn, db::TxMode::Deferred));
    TRY(conn.exec("UPDATE personas SET is_default = 0"));
    auto mark = TRY(db::Statement::prepare(conn, "UPDATE personas SET is_default = 1 WHERE id = ?1"));
    mark.bind_all(persona_id);
    if (TRY(mark.run()) == 0) return fail(StudioError::not_found("未找到该出镜人像"));
    return tx.commit();
}

void remove_file_quietly(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

}  // namespace

Result<std::vector<PersonaPhoto>> WorkspaceStore::list_personas() {
    auto guard = TRY(lock_conn());
    return list_personas_locked(guard.conn());
}

Result<std::vector<PersonaPhoto>> WorkspaceStore::list_personas_locked(const db::Connection& conn) {
    auto select = TRY(db::Statement::prepare(conn,
        "SELECT id, label, local_file_path, is_default, created_at FROM personas "
        "ORDER BY is_default DESC, created_at DESC"));
    std::vector<PersonaPhoto> list;
    while (TRY(select.step())) {
        PersonaPhoto photo;
        photo.id = TRY(select.text_strict(0));
        photo.label = TRY(select.text_strict(1));
        photo.local_file_path = TRY(select.text_strict(2));
        photo.is_default = TRY(select.int64_strict(3)) != 0;
        photo.created_at = TRY(select.int64_strict(4));
        list.push_back(std::move(photo));
    }
    return list;
}

Result<PersonaPhoto> WorkspaceStore::add_persona_from_path(const fs::path& path, std::optional<std::string> label,
                                                           bool make_default) {
    const Bytes bytes = TRY(read_picked_image_file(path));
    return add_persona_from_bytes(label_for_picked(path, label), bytes, make_default);
}

Result<PersonaPhoto> WorkspaceStore::add_persona_from_bytes(std::string_view label,
                                                            std::span<const std::uint8_t> bytes,
                                                            bool make_default) {
    {
        auto guard = TRY(lock_conn());
        if (TRY(count_personas(guard.conn())) >= static_cast<std::int64_t>(kMaxPersonas))
            return fail(persona_limit_error());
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
        return insert_persona(guard.conn(), std::move(photo), label, make_default);
    }();
    // A file without a row is never shown nor cleaned up later, so it goes now.
    if (!inserted) remove_file_quietly(file);
    return inserted;
}

Result<std::vector<PersonaPhoto>> WorkspaceStore::delete_persona(std::string_view persona_id) {
    const auto deleted = [&]() -> Result<std::optional<DeletedPersona>> {
        auto guard = TRY(lock_conn());
        return delete_persona_row(guard.conn(), persona_id);
    }();
    if (!deleted) return fail(deleted.error());
    // Removed after the commit and outside the lock; a card that still names the file keeps it.
    if (*deleted && !(*deleted)->file_in_use) {
        if (const auto file = path_from_text((*deleted)->file_path)) remove_file_quietly(*file);
    }
    return list_personas();
}

Result<std::vector<PersonaPhoto>> WorkspaceStore::set_default_persona(std::string_view persona_id) {
    auto guard = TRY(lock_conn());
    TRY(make_default_persona(guard.conn(), persona_id));
    return list_personas_locked(guard.conn());
}

}  // namespace lumacrest
