#pragma once

// The settings row. Every function expects the connection lock held by the caller.

#include "error/result.h"
#include "workspace/database.h"
#include "workspace/records/app_settings.h"

#include <span>
#include <string>

namespace lumacrest {

Result<AppSettings> select_settings(const db::Connection& conn);
// Stores the settings with the export folder as given (already trimmed and prepared).
Result<void> update_settings_row(const db::Connection& conn, const AppSettings& settings,
                                 std::string_view export_folder);
// The ratios a card was last dispatched with become the ones new cards start with.
Result<void> remember_preferred_ratios(const db::Connection& conn, std::span<const std::string> ratios);

// Makes the auto-export folder when needed; file work, so never under the connection lock.
Result<void> prepare_export_folder(const std::string& folder);

}  // namespace lumacrest
