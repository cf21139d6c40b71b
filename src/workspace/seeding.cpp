/*
 * Turns the built-in template and logo catalogs into library rows. Each seeding run parses its
 * whole catalog first, then opens a transaction, walks the entries in order and commits at the
 * end, so a failure midway leaves before the commit. Ids decide everything: a stored id is not
 * inserted again, and an id in the matching deleted table is passed over. Prepared statements are
 * reused across entries and must be reset before they are bound again.
 */
#include "workspace/seeding.h"

#include "util/clock.h"
#include "util/json.h"
#include "util/json_writer.h"
#include "workspace/vocabulary.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace lumacrest {

namespace {

constexpr std::string_view kTemplateCatalogUnreadable = "解析内置模板清单失败：";
constexpr std::string_view kLogoCatalogUnreadable = "解析内置 logos.json 失败：";

// The inner lambda gives TRY a JsonResult to return into, so both a syntax error and a shape
// mismatch land in `rows` as reader text. Only then is the text joined to the list's own message
// and turned into a storage error.
template <typename Row>
Result<std::vector<Row>> read_catalog(std::string_view text, std::string_view unreadable) {
    auto rows = [&]() -> JsonResult<std::vector<Row>> {
        const auto value = TRY(parse_strict_json(text));
        return DefaultCodec<std::vector<Row>>::from_json(value);
    }();
    if (!rows) return fail(StudioError::storage(std::string(unreadable) + rows.error()));
    return std::move(*rows);
}

std::string keywords_text(const std::vector<std::string>& keywords) {
    std::string text;
    JsonWriter(text).value(keywords);
    return text;
}

// Must run before any template insert: the items point at this group through a foreign key, and OR
// IGNORE does not excuse a foreign key failure.
Result<void> ensure_default_group(const db::Connection& conn, std::int64_t now) {
    // A default group that exists keeps its name and order, even one the user renamed.
    auto insert = TRY(
        db::Statement::prepare(conn,
                               "INSERT OR IGNORE INTO template_groups (id, name, sort_order, is_default, created_at) "
                               "VALUES (?1, ?2, 0, 1, ?3)"));
    insert.bind_all(kDefaultTemplateGroupId, kDefaultTemplateGroupName, now);
    TRY(insert.run());
    return {};
}

// Rows with one of these ids but `is_builtin` 0 stay. No tombstone is written, so an id that the
// catalog still lists comes back in the insert loop that follows.
Result<void> retire_old_builtin_templates(const db::Connection& conn) {
    auto remove = TRY(db::Statement::prepare(
        conn, "DELETE FROM template_items WHERE is_builtin = 1 AND id IN (?1, ?2, ?3, ?4, ?5, ?6)"));
    // The six placeholders and six binds mirror the array's size; a seventh id needs one more of
    // both, or it is never deleted.
    const auto& ids = kRetiredBuiltinTemplateIds;
    remove.bind_all(ids[0], ids[1], ids[2], ids[3], ids[4], ids[5]);
    TRY(remove.run());
    return {};
}

}  // namespace

Result<std::vector<SeedBuiltinTemplateRaw>> read_template_catalog(std::string_view text) {
    return read_catalog<SeedBuiltinTemplateRaw>(text, kTemplateCatalogUnreadable);
}

Result<std::vector<SeedBuiltinLogoRaw>> read_logo_catalog(std::string_view text) {
    return read_catalog<SeedBuiltinLogoRaw>(text, kLogoCatalogUnreadable);
}

Result<void> seed_builtin_templates(const db::Connection& conn, std::string_view catalog, bool force) {
    const auto entries = TRY(read_template_catalog(catalog));
    auto tx = TRY(db::Transaction::begin(conn, db::TxMode::Deferred));
    const std::int64_t now = now_epoch_sec();
    TRY(ensure_default_group(conn, now));
    if (force) TRY(retire_old_builtin_templates(conn));

    // A stored row keeps its title, group and times; one the user deleted stays deleted.
    auto insert = TRY(db::Statement::prepare(
        conn,
        "INSERT OR IGNORE INTO template_items (id, group_id, title, local_asset_path, native_aspect_ratio, "
        "recommended_workflow_id, example_main_title, example_sub_title, default_pop_fx, is_builtin, created_at, "
        "updated_at) SELECT ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 1, ?10, ?10 "
        "WHERE NOT EXISTS (SELECT 1 FROM deleted_builtin_templates WHERE template_id = ?1)"));
    for (std::size_t p = 0; p < entries.size(); ++p) {
        const auto& entry = entries[p];
        // With now = 1000 the third entry (p = 2) gets 1002 for both times, so ascending creation
        // time follows catalog order.
        insert.bind_all(
            entry.template_id, kDefaultTemplateGroupId, entry.title, entry.local_asset_path, entry.native_aspect_ratio,
            entry.recommended_workflow_id, entry.example_main_title, entry.example_sub_title.value_or(""),
            entry.default_pop_fx.value_or(std::string(kKeepOriginalPopFx)), now + static_cast<std::int64_t>(p));
        TRY(insert.run());
        TRY(insert.reset());
    }
    return tx.commit();
}

Result<void> seed_builtin_logos(const db::Connection& conn, std::string_view catalog, bool force) {
    const auto entries = TRY(read_logo_catalog(catalog));
    auto tx = TRY(db::Transaction::begin(conn, db::TxMode::Deferred));
    const std::int64_t now = now_epoch_sec();

    auto deleted = TRY(db::Statement::prepare(conn, "SELECT 1 FROM deleted_builtin_logos WHERE logo_id = ?1"));
    auto insert = TRY(db::Statement::prepare(
        conn,
        "INSERT OR IGNORE INTO product_logos (id, name, keywords_json, local_asset_path, is_builtin, created_at, "
        "updated_at) VALUES (?1, ?2, ?3, ?4, 1, ?5, ?5)"));
    // Only a logo that still shows its built-in image is refreshed: one whose image the user
    // replaced keeps the user's name, keywords and file.
    auto refresh = TRY(db::Statement::prepare(
        conn,
        "UPDATE product_logos SET name = ?2, keywords_json = ?3, local_asset_path = ?4, created_at = ?5, "
        "updated_at = ?6 WHERE id = ?1 AND is_builtin = 1 AND local_asset_path LIKE '/builtin/%'"));
    for (std::size_t p = 0; p < entries.size(); ++p) {
        const auto& entry = entries[p];
        // Checked apart from the insert, unlike the templates, because a tombstone has to stop the
        // refresh as well. The reset comes before the `continue`, so the next entry can bind the
        // statement again.
        deleted.bind_all(entry.id);
        const bool tombstoned = TRY(deleted.step());
        TRY(deleted.reset());
        if (tombstoned) continue;

        // Stored as the catalog gives them; the matcher trims and lower-cases them itself.
        const std::string keywords = keywords_text(entry.keywords);
        // Counts down where templates count up: with now = 1000, entries 0, 1 and 2 get 1000, 999
        // and 998, so newest first gives catalog order.
        const std::int64_t stamp = now - static_cast<std::int64_t>(p);
        insert.bind_all(entry.id, entry.name, keywords, entry.local_asset_path, stamp);
        TRY(insert.run());
        TRY(insert.reset());
        if (!force) continue;
        // Also touches a row inserted just above if its path starts with `/builtin/`. For p = 3
        // and now = 1000 the creation time stays 997 while the update time moves to 1000.
        refresh.bind_all(entry.id, entry.name, keywords, entry.local_asset_path, stamp, now);
        TRY(refresh.run());
        TRY(refresh.reset());
    }
    return tx.commit();
}

}  // namespace lumacrest
