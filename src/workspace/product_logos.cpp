/*
 * Turns raw logo names and keywords into the form they are stored in, and reads and changes the
 * logo rows. The two logo_edit functions cut the name first and derive the keywords from the cut
 * name, giving the LogoEdit that update_product_logo_row writes. Update and delete read the old
 * image path before they change the row, then ask whether a card or open job still names it. They
 * hand back a path only after the commit, so a caller that gets one knows the row change is
 * stored.
 */
#include "workspace/product_logos.h"

#include "util/clock.h"
#include "util/json_writer.h"
#include "util/text.h"
#include "workspace/asset_references.h"
#include "workspace/row_cursor.h"

#include <algorithm>

namespace lumacrest {

namespace {

constexpr std::string_view kMissingLogoMessage = "未找到目标产品 Logo";

// A space does not separate, so "green tea" stays one keyword. A carriage return does not either,
// but the trim in normalize_logo_keywords takes it off the end of a piece.
bool is_keyword_separator(char32_t cp) {
    return cp == U'\n' || cp == U',' || cp == U';' || cp == U'\uFF1B' || cp == U'\uFF0C';
}

// Calls `piece` with every piece of `text` between separators, empty ones included.
template <typename Piece>
void split_keywords(std::string_view text, Piece piece) {
    std::size_t start = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // decode_utf8 moves pos past the character, so its first byte is remembered here. In "a" +
        // U+FF0C + "b" the separator starts at byte 1 and takes three bytes: the pieces are byte 0
        // and everything from byte 4.
        const std::size_t at = pos;
        if (is_keyword_separator(decode_utf8(text, pos))) {
            piece(text.substr(start, at - start));
            start = pos;
        }
    }
    // The text after the last separator has none to end it; without this call the last keyword, or
    // a text with no separator, would be lost.
    piece(text.substr(start));
}

// The previous image of a logo goes when it is a managed file that nothing still names.
Result<std::optional<std::string>> file_freed_by(const db::Connection& conn, const std::string& path) {
    // This comes before the reference check, since a built-in image is not to be removed even when
    // nothing names it.
    if (is_builtin_asset_path(path)) return std::optional<std::string>{};
    if (TRY(asset_referenced_by_cards_or_open_jobs(conn, path))) return std::optional<std::string>{};
    return std::optional<std::string>{path};
}

}  // namespace

std::vector<std::string> normalize_logo_keywords(std::string_view name, const std::vector<std::string>& keywords) {
    // One list serves all texts, so a repeat is found across them too, and the first spelling
    // wins: "Tea,TEA" and "tea;cup" give "Tea" and "cup".
    std::vector<std::string> kept;
    for (const auto& text : keywords) {
        split_keywords(text, [&](std::string_view raw) {
            const std::string_view piece = trim_unicode_whitespace(raw);
            if (piece.empty()) return;
            // The whole piece is compared, before the cut.
            const bool seen = std::ranges::any_of(
                kept, [&](const std::string& k) { return equals_ascii_case_insensitive(k, piece); });
            // A piece over 32 characters is longer than anything kept, so it does not count as
            // seen even when its first 32 characters are already in the list.
            if (!seen) kept.emplace_back(take_code_points(piece, kMaxLogoKeywordChars));
        });
    }
    const std::string_view trimmed_name = trim_unicode_whitespace(name);
    if (kept.empty() && !trimmed_name.empty()) kept.emplace_back(take_code_points(trimmed_name, kMaxLogoKeywordChars));
    return kept;
}

std::string keywords_to_stored(const std::vector<std::string>& keywords) {
    std::string text;
    JsonWriter(text).value(keywords);
    return text;
}

Result<std::vector<ProductLogoRecord>> select_product_logos(const db::Connection& conn) {
    // Custom rows come first because their is_builtin is 0. The id settles equal times, so the
    // order is the same on every call.
    auto select = TRY(db::Statement::prepare(conn, "SELECT " + select_columns<ProductLogoRecord>() +
                                                       " FROM product_logos ORDER BY is_builtin ASC, "
                                                       "created_at DESC, id ASC"));
    std::vector<ProductLogoRecord> logos;
    while (TRY(select.step())) logos.push_back(TRY(RowCursor(select).next_record<ProductLogoRecord>()));
    return logos;
}

LogoEdit logo_edit_for_add(std::string_view name, const std::vector<std::string>& keywords) {
    const std::string_view trimmed = trim_unicode_whitespace(name);
    LogoEdit edit;
    edit.name = trimmed.empty() ? std::string(kDefaultCustomLogoName)
                                : std::string(take_code_points(trimmed, kMaxLogoNameChars));
    // The final name is passed, not the raw one: a blank name with no keywords stores the default
    // name as its only keyword.
    edit.keywords = normalize_logo_keywords(edit.name, keywords);
    return edit;
}

Result<LogoEdit> logo_edit_for_update(std::string_view name, const std::vector<std::string>& keywords) {
    const std::string_view trimmed = trim_unicode_whitespace(name);
    if (trimmed.empty()) return fail(StudioError::validation("产品 Logo 名称不能为空"));
    LogoEdit edit;
    edit.name = std::string(take_code_points(trimmed, kMaxLogoNameChars));
    // Old keywords are not consulted. An update with an empty list leaves the new name as the only
    // keyword.
    edit.keywords = normalize_logo_keywords(edit.name, keywords);
    return edit;
}

bool is_builtin_asset_path(std::string_view path) { return path.starts_with("/builtin/"); }

Result<void> insert_product_logo_row(const db::Connection& conn, const ProductLogoRecord& logo) {
    auto insert = TRY(db::Statement::prepare(
        conn,
        "INSERT INTO product_logos (id, name, keywords_json, local_asset_path, is_builtin, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"));
    // Both times come from the record here, while update_product_logo_row takes its time from the
    // clock.
    insert.bind_all(logo.id, logo.name, keywords_to_stored(logo.keywords), logo.local_asset_path, logo.is_builtin,
                    logo.created_at, logo.updated_at);
    TRY(insert.run());
    return {};
}

Result<std::string> find_product_logo_id(const db::Connection& conn, std::string_view logo_id) {
    auto select = TRY(db::Statement::prepare(conn, "SELECT id FROM product_logos WHERE id = ?1"));
    select.bind_all(logo_id);
    if (!TRY(select.step())) return fail(StudioError::not_found(std::string(kMissingLogoMessage)));
    return select.text_strict(0);
}

// The reference check runs before the row changes and inside the same transaction, so its failure
// leaves the logo as it was.
Result<std::optional<std::string>> update_product_logo_row(const db::Connection& conn, std::string_view logo_id,
                                                           const LogoEdit& edit,
                                                           const std::optional<std::string>& new_path) {
    auto tx = TRY(db::Transaction::begin(conn, db::TxMode::Deferred));
    std::string previous_path;
    {
        // The inner block ends the select before the row is written; only the copied path outlives
        // it.
        auto select = TRY(db::Statement::prepare(conn, "SELECT local_asset_path FROM product_logos WHERE id = ?1"));
        select.bind_all(logo_id);
        if (!TRY(select.step())) return fail(StudioError::not_found(std::string(kMissingLogoMessage)));
        previous_path = TRY(select.text_strict(0));
    }
    const std::int64_t now = now_epoch_sec();
    std::optional<std::string> freed;
    // Without a new image the row keeps its file, so freed stays empty and the caller has nothing
    // to remove.
    if (new_path) {
        freed = TRY(file_freed_by(conn, previous_path));
        auto update = TRY(db::Statement::prepare(
            conn,
            "UPDATE product_logos SET name = ?1, keywords_json = ?2, local_asset_path = ?3, updated_at = ?4 "
            "WHERE id = ?5"));
        update.bind_all(edit.name, keywords_to_stored(edit.keywords), *new_path, now, logo_id);
        TRY(update.run());
    } else {
        // local_asset_path is left out here, so the stored image path stays as it is.
        auto update = TRY(db::Statement::prepare(
            conn, "UPDATE product_logos SET name = ?1, keywords_json = ?2, updated_at = ?3 WHERE id = ?4"));
        update.bind_all(edit.name, keywords_to_stored(edit.keywords), now, logo_id);
        TRY(update.run());
    }
    // A failed commit returns the error instead of the path, so the caller is not told to remove a
    // file that the row still names.
    TRY(tx.commit());
    return freed;
}

Result<std::optional<std::string>> delete_product_logo_row(const db::Connection& conn, std::string_view logo_id) {
    auto tx = TRY(db::Transaction::begin(conn, db::TxMode::Deferred));
    const std::int64_t now = now_epoch_sec();
    std::string path;
    bool is_builtin = false;
    {
        auto select =
            TRY(db::Statement::prepare(conn, "SELECT local_asset_path, is_builtin FROM product_logos WHERE id = ?1"));
        select.bind_all(logo_id);
        if (!TRY(select.step())) return fail(StudioError::not_found("未找到待删除的产品 Logo"));
        // The cursor reads columns in the order of the select: the path first, then the flag. Both
        // are needed after the delete.
        RowCursor row(select);
        path = TRY(row.next<std::string>());
        is_builtin = TRY(row.next<bool>());
    }
    auto remove = TRY(db::Statement::prepare(conn, "DELETE FROM product_logos WHERE id = ?1"));
    remove.bind_all(logo_id);
    TRY(remove.run());
    if (is_builtin) {
        // IGNORE skips an insert that would break a uniqueness rule, so a tombstone already there
        // does not make the deletion fail. The tombstone is written in the same transaction as the
        // delete: neither is stored without the other.
        TRY(db::run_statement(conn, "INSERT OR IGNORE INTO deleted_builtin_logos (logo_id, deleted_at) VALUES (?1, ?2)",
                              logo_id, now));
    }
    // Whatever the flag: a built-in logo whose image was replaced has a managed file to remove too.
    auto freed = TRY(file_freed_by(conn, path));
    TRY(tx.commit());
    return freed;
}

}  // namespace lumacrest
