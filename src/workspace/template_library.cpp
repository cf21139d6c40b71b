/*
 * Holds the SQL and the text rules of the template library. Names and titles are trimmed and cut
 * by helpers that need no connection, and the row functions then store them as given. Updates of a
 * single row treat zero changed rows as a missing id. Both deletes share one path that decides,
 * inside their transaction, whether a template leaves a tombstone or a file to remove; the file's
 * path is only returned, and the caller removes it after the commit.
 */
#include "workspace/template_library.h"

#include "util/clock.h"
#include "util/ids.h"
#include "util/text.h"
#include "workspace/asset_references.h"
#include "workspace/row_cursor.h"

namespace lumacrest {

namespace {

StudioError duplicate_group_name(std::string_view name) {
    return StudioError::validation("已存在同名分组「" + std::string(name) + "」");
}

// SQLite's LOWER folds ASCII letters only, so "Covers" and "covers" clash while a full-width
// letter keeps a name apart. Without `except_id` every group counts.
Result<bool> group_name_taken(const db::Connection& conn, std::string_view name,
                              const std::optional<std::string>& except_id) {
    auto select = TRY(db::Statement::prepare(
        conn, "SELECT 1 FROM template_groups WHERE LOWER(name) = LOWER(?1) AND (?2 IS NULL OR id != ?2) LIMIT 1"));
    // Without except_id the second parameter is NULL and the id test drops out of the query.
    select.bind_all(name, except_id);
    return select.step();
}

Result<bool> group_exists(const db::Connection& conn, std::string_view group_id) {
    auto select = TRY(db::Statement::prepare(conn, "SELECT 1 FROM template_groups WHERE id = ?1"));
    select.bind_all(group_id);
    return select.step();
}

Result<void> tombstone_builtin_template(const db::Connection& conn, std::string_view template_id, std::int64_t now) {
    // OR IGNORE lets a built-in template that already has a tombstone be deleted again without an
    // error, for instance after it was seeded anew.
    TRY(db::run_statement(conn,
                          "INSERT OR IGNORE INTO deleted_builtin_templates (template_id, deleted_at) VALUES (?1, ?2)",
                          template_id, now));
    return {};
}

// What retire_template needs to know about a template, read before its row is deleted.
struct StoredTemplate {
    std::string id;
    std::string path;
    bool is_builtin = false;
};

// What deleting a template leaves behind: a tombstone for a built-in one, its file for a custom
// one that nothing still names.
Result<std::optional<std::string>> retire_template(const db::Connection& conn, const StoredTemplate& stored,
                                                   std::int64_t now) {
    if (stored.is_builtin) {
        TRY(tombstone_builtin_template(conn, stored.id, now));
        return std::optional<std::string>{};
    }
    // A path still in use is held back, so the caller never gets it and the image stays for the
    // card or job that names it.
    if (TRY(asset_referenced_by_cards_or_open_jobs(conn, stored.path))) return std::optional<std::string>{};
    return std::optional<std::string>{stored.path};
}

}  // namespace

Result<TemplateLibrarySnapshot> select_template_library(const db::Connection& conn) {
    TemplateLibrarySnapshot library;
    auto groups = TRY(db::Statement::prepare(
        conn, "SELECT " + select_columns<TemplateGroup>() +
                  " FROM template_groups g ORDER BY g.is_default DESC, g.sort_order ASC, g.created_at ASC"));
    while (TRY(groups.step())) library.groups.push_back(TRY(RowCursor(groups).next_record<TemplateGroup>()));
    // Templates come as one flat list beside the groups, each carrying its own group_id. The
    // caller's lock keeps other users of the connection from changing rows between the two reads.
    auto templates = TRY(db::Statement::prepare(
        conn, "SELECT " + select_columns<CoverTemplateRecord>() + " FROM template_items ORDER BY created_at DESC"));
    while (TRY(templates.step()))
        library.templates.push_back(TRY(RowCursor(templates).next_record<CoverTemplateRecord>()));
    return library;
}

Result<std::string> group_name_to_store(std::string_view name, std::string_view blank_message) {
    const std::string_view trimmed = trim_unicode_whitespace(name);
    if (trimmed.empty()) return fail(StudioError::validation(std::string(blank_message)));
    // Trimming comes first, so leading blanks don't use up the limit. The limit counts code points
    // and not bytes: 24 Chinese characters of three bytes each, 72 bytes in all, are kept whole,
    // while a 30-character name keeps its first 24.
    return std::string(take_code_points(trimmed, kMaxGroupNameChars));
}

Result<std::string> template_title_to_store(std::string_view title) {
    const std::string_view trimmed = trim_unicode_whitespace(title);
    if (trimmed.empty()) return fail(StudioError::validation("模板名称不能为空"));
    return std::string(take_code_points(trimmed, kMaxTemplateTitleChars));
}

// Can't fail, so an import is never refused for its title, whereas a rename to a blank title is.
std::string imported_template_title(std::string_view title) {
    const std::string_view trimmed = trim_unicode_whitespace(title);
    if (trimmed.empty()) return std::string(kDefaultCustomTemplateTitle);
    return std::string(take_code_points(trimmed, kMaxTemplateTitleChars));
}

Result<std::string> insert_template_group(const db::Connection& conn, std::string_view name) {
    // The test and the insert are separate statements; the lock held by the caller keeps the name
    // free between them.
    if (TRY(group_name_taken(conn, name, std::nullopt))) return fail(duplicate_group_name(name));
    // Puts the new group after the present ones: with orders 0, 1 and 4 it gets 5, and in an empty
    // table COALESCE gives 0, so it gets 1.
    const std::int64_t sort_order =
        TRY(conn.query_int64("SELECT COALESCE(MAX(sort_order), 0) + 1 FROM template_groups"));
    const std::string id = new_id("grp_");
    auto insert = TRY(db::Statement::prepare(
        conn, "INSERT INTO template_groups (id, name, sort_order, is_default, created_at) VALUES (?1, ?2, ?3, 0, ?4)"));
    insert.bind_all(id, name, sort_order, now_epoch_sec());
    TRY(insert.run());
    return id;
}

// The name test comes first, so a missing id with a taken name is told about the name.
Result<void> rename_template_group_row(const db::Connection& conn, std::string_view group_id, std::string_view name) {
    // The group's own id is left out of the test, so changing only the case, "covers" to "Covers",
    // is not a clash with itself.
    if (TRY(group_name_taken(conn, name, std::string(group_id)))) return fail(duplicate_group_name(name));
    auto update = TRY(db::Statement::prepare(conn, "UPDATE template_groups SET name = ?1 WHERE id = ?2"));
    update.bind_all(name, group_id);
    if (TRY(update.run()) == 0) return fail(StudioError::not_found("未找到目标模板分组"));
    return {};
}

Result<void> check_template_group_deletable(std::string_view group_id) {
    if (group_id == kDefaultTemplateGroupId)
        return fail(StudioError::validation("默认分组不可删除（您可以直接重命名、移动或删除该组内的任意模板）"));
    return {};
}

Result<std::vector<std::string>> delete_template_group_rows(const db::Connection& conn, std::string_view group_id,
                                                            bool delete_templates) {
    auto tx = TRY(db::Transaction::begin(conn, db::TxMode::Deferred));
    const std::int64_t now = now_epoch_sec();
    {
        auto select = TRY(db::Statement::prepare(conn, "SELECT is_default FROM template_groups WHERE id = ?1"));
        select.bind_all(group_id);
        // Returns from here on leave before the commit. The flag is tested as well as the id, so a
        // group marked as default is refused whatever its id.
        if (!TRY(select.step())) return fail(StudioError::not_found("未找到待删除的模板分组"));
        if (TRY(select.int64_strict(0)) != 0) return fail(StudioError::validation("默认分组不可删除"));
    }

    std::vector<std::string> freed;
    if (!delete_templates) {
        // Built-in templates move like custom ones and get no tombstone, since they still exist.
        // No file is freed on this path.
        auto move = TRY(db::Statement::prepare(
            conn, "UPDATE template_items SET group_id = ?1, updated_at = ?2 WHERE group_id = ?3"));
        move.bind_all(kDefaultTemplateGroupId, now, group_id);
        TRY(move.run());
    } else {
        // All members are read before any is retired, so the tombstones are not written in the
        // middle of the read.
        std::vector<StoredTemplate> members;
        auto select = TRY(db::Statement::prepare(
            conn, "SELECT id, local_asset_path, is_builtin FROM template_items WHERE group_id = ?1"));
        select.bind_all(group_id);
        while (TRY(select.step())) {
            RowCursor row(select);
            // The elements of a braced list are evaluated from left to right, so the reads follow
            // the column order of the SELECT; the two have to change together.
            members.push_back({TRY(row.next<std::string>()), TRY(row.next<std::string>()), TRY(row.next<bool>())});
        }
        for (const auto& member : members) {
            if (auto file = TRY(retire_template(conn, member, now))) freed.push_back(std::move(*file));
        }
        auto remove = TRY(db::Statement::prepare(conn, "DELETE FROM template_items WHERE group_id = ?1"));
        remove.bind_all(group_id);
        TRY(remove.run());
    }
    // The group goes last, once no template belongs to it any more, because the templates refer to
    // it by foreign key.
    auto remove_group = TRY(db::Statement::prepare(conn, "DELETE FROM template_groups WHERE id = ?1"));
    remove_group.bind_all(group_id);
    TRY(remove_group.run());
    // Moves, tombstones and deletes are kept only from here on, so freed paths are answered after
    // this succeeds; earlier, a file could be removed for a template that still exists.
    TRY(tx.commit());
    return freed;
}

Result<void> move_template_item_row(const db::Connection& conn, std::string_view template_id,
                                    std::string_view target_group_id) {
    const std::int64_t now = now_epoch_sec();
    // Tested first so that an unknown group gets its own message rather than a foreign key error;
    // when both ids are unknown, the group is reported.
    if (!TRY(group_exists(conn, target_group_id))) return fail(StudioError::not_found("目标分组不存在"));
    auto update =
        TRY(db::Statement::prepare(conn, "UPDATE template_items SET group_id = ?1, updated_at = ?2 WHERE id = ?3"));
    update.bind_all(target_group_id, now, template_id);
    // A template moved into the group it is already in still matches one row, so that counts as
    // success.
    if (TRY(update.run()) == 0) return fail(StudioError::not_found("未找到待移动的模板"));
    return {};
}

Result<void> rename_template_item_row(const db::Connection& conn, std::string_view template_id,
                                      std::string_view title) {
    auto update =
        TRY(db::Statement::prepare(conn, "UPDATE template_items SET title = ?1, updated_at = ?2 WHERE id = ?3"));
    update.bind_all(title, now_epoch_sec(), template_id);
    if (TRY(update.run()) == 0) return fail(StudioError::not_found("未找到目标模板"));
    return {};
}

Result<std::optional<std::string>> delete_template_item_row(const db::Connection& conn, std::string_view template_id) {
    auto tx = TRY(db::Transaction::begin(conn, db::TxMode::Deferred));
    const std::int64_t now = now_epoch_sec();
    // Filled before the DELETE, since the path and the built-in flag can't be read afterwards.
    StoredTemplate stored;
    stored.id = std::string(template_id);
    {
        auto select =
            TRY(db::Statement::prepare(conn, "SELECT local_asset_path, is_builtin FROM template_items WHERE id = ?1"));
        select.bind_all(template_id);
        if (!TRY(select.step())) return fail(StudioError::not_found("未找到待删除的模板"));
        RowCursor row(select);
        stored.path = TRY(row.next<std::string>());
        stored.is_builtin = TRY(row.next<bool>());
    }
    auto remove = TRY(db::Statement::prepare(conn, "DELETE FROM template_items WHERE id = ?1"));
    remove.bind_all(template_id);
    TRY(remove.run());
    // Runs after the row is deleted but before the commit, so a tombstone that can't be written
    // also stops the delete from being committed.
    auto freed = TRY(retire_template(conn, stored, now));
    TRY(tx.commit());
    return freed;
}

Result<std::string> group_for_import(const db::Connection& conn, std::string_view group_id) {
    // An unknown group is no error here, unlike in a move: the import goes to the default group.
    if (TRY(group_exists(conn, group_id))) return std::string(group_id);
    return std::string(kDefaultTemplateGroupId);
}

Result<void> insert_template_row(const db::Connection& conn, const CoverTemplateRecord& t) {
    auto insert = TRY(db::Statement::prepare(
        conn,
        "INSERT INTO template_items (id, group_id, title, local_asset_path, native_aspect_ratio, "
        "recommended_workflow_id, example_main_title, example_sub_title, default_pop_fx, is_builtin, created_at, "
        "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)"));
    // Values are bound by position, ?1 for id up to ?12 for updated_at, so a new column needs the
    // same place in the column list, the placeholders and this call.
    insert.bind_all(t.id, t.group_id, t.title, t.local_asset_path, t.native_aspect_ratio, t.recommended_workflow_id,
                    t.example_main_title, t.example_sub_title, t.default_pop_fx, t.is_builtin, t.created_at,
                    t.updated_at);
    TRY(insert.run());
    return {};
}

}  // namespace lumacrest
