/*
 * Reads and saves the settings row, storing the export folder trimmed and answering with what was
 * stored.
 */
#include "util/text.h"
#include "workspace/settings.h"
#include "workspace/workspace_store.h"

namespace lumacrest {

Result<AppSettings> WorkspaceStore::get_settings() {
    auto guard = TRY(lock_conn());
    return select_settings(guard.conn());
}

Result<AppSettings> WorkspaceStore::save_settings(const AppSettings& settings) {
    const std::string folder = trim_copy(settings.auto_export_dir);
    // Done before the lock and the update, so an unusable folder leaves the stored settings
    // unchanged.
    if (settings.auto_export_enabled) TRY(prepare_export_folder(folder));
    auto guard = TRY(lock_conn());
    TRY(update_settings_row(guard.conn(), settings, folder));
    return select_settings(guard.conn());
}

}  // namespace lumacrest
