#pragma once

// Canvas projects as rows. Every function expects the connection lock held by the caller.

#include "error/result.h"
#include "workspace/database.h"
#include "workspace/records/canvas_records.h"

#include <string_view>
#include <vector>

namespace lumacrest {

// Most recently changed first.
Result<std::vector<CanvasProjectSummary>> select_project_summaries(const db::Connection& conn);
Result<CanvasProjectSnapshot> select_project_snapshot(const db::Connection& conn, std::string_view project_id);

// Answers the new project's id; a blank name becomes the unnamed project's name.
Result<std::string> insert_project(const db::Connection& conn, std::string_view name);
Result<CanvasProjectSummary> rename_project_row(const db::Connection& conn, std::string_view project_id,
                                                std::string_view name);
Result<void> delete_project_row(const db::Connection& conn, std::string_view project_id);
// Adds the default project when there is none, so the studio always has one to show.
Result<void> ensure_default_project_row(const db::Connection& conn);

}  // namespace lumacrest
