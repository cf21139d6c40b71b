#include "util/files.h"
#include "util/text.h"
#include "workspace/workspace_store.h"

namespace lumacrest {

namespace {

std::vector<std::string> ratios_from_stored(std::string_view text) {
    const auto parsed = parse_strict_json(text);
    if (!parsed) return {std::string(kDefaultAspectRatio)};
    auto list = read_json_string_list(*parsed);
    if (!list) return {std::string(kDefaultAspectRatio)};
    return std::move(*list);
}

Result<void> prepare_export_folder(const std::string& folder) {
    if (folder.empty())
        return fail(StudioError::validation("开启自动同步导出前，请先选择一个有效的本地导出文件夹"));
    const auto path = path_from_text(folder);
    const auto created = path ? make_directories(*path) : Result<void>(fail(path.error()));
    if (!created)
        return fail(StudioError::validation("自动导出文件夹不可写（" + folder + "）：" + created.error().message()));
    return {};
}

}  // namespace

Result<AppSettings> WorkspaceStore::get_settings() {
    auto guard = TRY(lock_conn());
    auto stmt = TRY(db::Statement::prepare(guard.conn(),
        "SELECT theme, proxy_mode, manual_proxy_url, auto_export_enabled, auto_export_dir, "
        "preferred_ratios_json, has_customized_ratios FROM app_settings WHERE id = 1"));
    if (!TRY(stmt.step())) return fail(StudioError::storage("Query returned no rows"));
    AppSettings s;
    s.theme = TRY(stmt.text_strict(0));
    s.proxy_mode = proxy_mode_from_stored(TRY(stmt.text_strict(1)));
    s.manual_proxy_url = TRY(stmt.text_strict(2));
    s.auto_export_enabled = TRY(stmt.int64_strict(3)) != 0;
    s.auto_export_dir = TRY(stmt.text_strict(4));
    s.preferred_ratios = ratios_from_stored(TRY(stmt.text_strict(5)));
    s.has_customized_ratios = TRY(stmt.int64_strict(6)) != 0;
    return s;
}

Result<AppSettings> WorkspaceStore::save_settings(const AppSettings& settings) {
    const std::string folder = trim_copy(settings.auto_export_dir);
    // The folder is made before the lock is taken: no file work under the connection lock.
    if (settings.auto_export_enabled) TRY(prepare_export_folder(folder));
    {
        auto guard = TRY(lock_conn());
        auto stmt = TRY(db::Statement::prepare(guard.conn(),
            "UPDATE app_settings SET theme = ?1, proxy_mode = ?2, manual_proxy_url = ?3, "
            "auto_export_enabled = ?4, auto_export_dir = ?5, preferred_ratios_json = ?6, "
            "has_customized_ratios = ?7 WHERE id = 1"));
        stmt.bind_all(settings.theme, proxy_mode_text(settings.proxy_mode), settings.manual_proxy_url,
                      settings.auto_export_enabled, folder, json_dump(Json(settings.preferred_ratios)),
                      settings.has_customized_ratios);
        TRY(stmt.run());
    }
    return get_settings();
}

}  // namespace lumacrest
