/*
 * Reads and writes the single settings row, id 1, and prepares the auto-export folder. The folder
 * is made in a separate step because that touches the disk, not the database.
 */
#include "workspace/settings.h"

#include "util/files.h"
#include "workspace/row_cursor.h"

namespace lumacrest {

Result<AppSettings> select_settings(const db::Connection& conn) {
    auto stmt = TRY(
        db::Statement::prepare(conn, "SELECT " + select_columns<AppSettings>() + " FROM app_settings WHERE id = 1"));
    // The schema batch inserts this row, so its absence is a storage error; no defaults are made
    // up here.
    if (!TRY(stmt.step())) return fail(StudioError::storage("Query returned no rows"));
    return RowCursor(stmt).next_record<AppSettings>();
}

Result<void> update_settings_row(const db::Connection& conn, const AppSettings& settings,
                                 std::string_view export_folder) {
    auto stmt =
        TRY(db::Statement::prepare(conn,
                                   "UPDATE app_settings SET theme = ?1, proxy_mode = ?2, manual_proxy_url = ?3, "
                                   "auto_export_enabled = ?4, auto_export_dir = ?5, preferred_ratios_json = ?6, "
                                   "has_customized_ratios = ?7 WHERE id = 1"));
    // The folder stored is `export_folder`; `settings.auto_export_dir` is ignored, so a caller
    // must pass the value it wants kept.
    stmt.bind_all(settings.theme, proxy_mode_text(settings.proxy_mode), settings.manual_proxy_url,
                  settings.auto_export_enabled, export_folder, json_dump(Json(settings.preferred_ratios)),
                  settings.has_customized_ratios);
    TRY(stmt.run());
    return {};
}

// Also sets the customized flag, in the same UPDATE, so the two cannot part.
Result<void> remember_preferred_ratios(const db::Connection& conn, std::span<const std::string> ratios) {
    auto remember = TRY(db::Statement::prepare(
        conn, "UPDATE app_settings SET preferred_ratios_json = ?1, has_customized_ratios = 1 WHERE id = 1"));
    remember.bind_all(json_dump(Json(std::vector<std::string>(ratios.begin(), ratios.end()))));
    TRY(remember.run());
    return {};
}

Result<void> prepare_export_folder(const std::string& folder) {
    if (folder.empty()) return fail(StudioError::validation("开启自动同步导出前，请先选择一个有效的本地导出文件夹"));
    const auto path = path_from_text(folder);
    // A path that cannot be converted and a folder that cannot be made both end in `created`, so
    // they share one message.
    const auto created = path ? make_directories(*path) : Result<void>(fail(path.error()));
    if (!created)
        return fail(StudioError::validation("自动导出文件夹不可写（" + folder + "）：" + created.error().message()));
    return {};
}

}  // namespace lumacrest
