/*
 * Keeps the persona rows under a fixed limit and moves the default flag between them. The list
 * query sorts the default first, and select_default_persona relies on that order.
 * check_persona_room gives an early answer before the costly image work, while insert_persona_row
 * makes the binding check. Each function that changes rows does so in one transaction, and a
 * failure returns before the commit.
 */
#include "workspace/portraits.h"

#include "util/text.h"
#include "workspace/asset_references.h"
#include "workspace/row_cursor.h"

namespace lumacrest {

namespace {

StudioError persona_limit_error() {
    return StudioError::validation("常用出镜人像库最多保存 " + std::to_string(kMaxPersonas) +
                                   " 张照片，请先删除不常用的照片");
}

Result<std::int64_t> count_personas(const db::Connection& conn) {
    return conn.query_int64("SELECT COUNT(*) FROM personas");
}

// A card that shows the portrait keeps it, and so does a job that may still upload it (queued,
// uploading, or failed with its result card there to retry from); a card whose parameters do not
// parse names nothing.
Result<bool> persona_file_in_use(const db::Connection& conn, std::string_view file_path) {
    return portrait_referenced_by_cards_or_open_jobs(conn, file_path);
}

}  // namespace

Result<std::vector<PersonaPhoto>> select_personas(const db::Connection& conn) {
    // The column list and the reading of each row both come from PersonaPhoto, so their order
    // matches. One unreadable row fails the whole list.
    auto select = TRY(db::Statement::prepare(
        conn, "SELECT " + select_columns<PersonaPhoto>() + " FROM personas ORDER BY is_default DESC, created_at DESC"));
    std::vector<PersonaPhoto> list;
    while (TRY(select.step())) list.push_back(TRY(RowCursor(select).next_record<PersonaPhoto>()));
    return list;
}

Result<std::optional<PersonaPhoto>> select_default_persona(const db::Connection& conn) {
    auto personas = TRY(select_personas(conn));
    // A default row would sort to the front, so a front row without the flag means that no row has
    // it.
    if (personas.empty() || !personas.front().is_default) return std::optional<PersonaPhoto>{};
    return std::optional<PersonaPhoto>{std::move(personas.front())};
}

Result<void> check_persona_room(const db::Connection& conn) {
    if (TRY(count_personas(conn)) >= static_cast<std::int64_t>(kMaxPersonas)) return fail(persona_limit_error());
    return {};
}

// The count is taken again inside the transaction: another add may have run while this one
// examined and wrote its image.
Result<PersonaPhoto> insert_persona_row(const db::Connection& conn, PersonaPhoto photo, std::string_view label,
                                        bool make_default) {
    auto tx = TRY(db::Transaction::begin(conn, db::TxMode::Deferred));
    // This one count decides the limit, the number in the label and whether the portrait is the
    // first.
    const std::int64_t existing = TRY(count_personas(conn));
    if (existing >= static_cast<std::int64_t>(kMaxPersonas)) return fail(persona_limit_error());

    const std::string trimmed = trim_copy(label);
    // With three rows a blank label ends in 4. The number follows the current count, so it can
    // repeat after a deletion.
    photo.label = trimmed.empty() ? "出镜人像 " + std::to_string(existing + 1) : trimmed;
    // The first portrait becomes the default even when the caller did not ask for it.
    photo.is_default = make_default || existing == 0;
    // The old flag is cleared before the insert; afterwards it would wipe the new row's flag too.
    if (photo.is_default) TRY(conn.exec("UPDATE personas SET is_default = 0"));
    auto insert = TRY(db::Statement::prepare(
        conn, "INSERT INTO personas (id, label, local_file_path, is_default, created_at) VALUES (?1, ?2, ?3, ?4, ?5)"));
    insert.bind_all(photo.id, photo.label, photo.local_file_path, photo.is_default, photo.created_at);
    TRY(insert.run());
    TRY(tx.commit());
    return photo;
}

Result<std::optional<DeletedPersona>> delete_persona_row(const db::Connection& conn, std::string_view persona_id) {
    auto tx = TRY(db::Transaction::begin(conn, db::TxMode::Deferred));
    auto select = TRY(db::Statement::prepare(conn, "SELECT local_file_path, is_default FROM personas WHERE id = ?1"));
    select.bind_all(persona_id);
    // An unknown id is an empty answer, not an error, and nothing has been written by then.
    if (!TRY(select.step())) return std::nullopt;
    // The path and the flag are read before the row goes, as both are needed after the delete.
    DeletedPersona deleted{TRY(select.text_strict(0))};
    const bool was_default = TRY(select.int64_strict(1)) != 0;

    auto remove = TRY(db::Statement::prepare(conn, "DELETE FROM personas WHERE id = ?1"));
    remove.bind_all(persona_id);
    TRY(remove.run());
    // The newest remaining portrait takes over. When the last one was deleted, the inner select
    // yields NULL and the update matches no row.
    if (was_default) {
        TRY(
            conn.exec("UPDATE personas SET is_default = 1 "
                      "WHERE id = (SELECT id FROM personas ORDER BY created_at DESC LIMIT 1)"));
    }
    // This runs before the commit, so when the check fails the function returns with the deletion
    // uncommitted.
    deleted.file_in_use = TRY(persona_file_in_use(conn, deleted.file_path));
    TRY(tx.commit());
    return deleted;
}

Result<void> make_default_persona(const db::Connection& conn, std::string_view persona_id) {
    auto tx = TRY(db::Transaction::begin(conn, db::TxMode::Deferred));
    TRY(conn.exec("UPDATE personas SET is_default = 0"));
    auto mark = TRY(db::Statement::prepare(conn, "UPDATE personas SET is_default = 1 WHERE id = ?1"));
    mark.bind_all(persona_id);
    // The flags are already cleared here, so an unknown id must return before the commit, or the
    // library would lose its default.
    if (TRY(mark.run()) == 0) return fail(StudioError::not_found("未找到该出镜人像"));
    return tx.commit();
}

}  // namespace lumacrest
