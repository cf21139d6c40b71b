#pragma once

#include "error/result.h"
#include "workspace/database.h"
#include "workspace/placement.h"
#include "workspace/records/canvas_records.h"

#include <string_view>
#include <vector>

namespace lumacrest {

// Footprints of every card of a project as stored; the caller holds the connection lock.
Result<std::vector<BBox>> collect_project_bboxes(const db::Connection& conn, std::string_view project_id);

}  // namespace lumacrest
