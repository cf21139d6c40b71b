#pragma once

// Canvas positions and the viewport as rows. Every function expects the connection lock held by
// the caller and an open transaction.

#include "error/result.h"
#include "workspace/database.h"
#include "workspace/records/canvas_records.h"

#include <optional>
#include <span>
#include <string_view>

namespace lumacrest {

// Refuses values that are not finite numbers before anything is written: they would be stored and
// break every later placement.
Result<void> check_layout_is_finite(const std::optional<CanvasViewport>& viewport,
                                    std::span<const NodePositionPatch> patches);

// Moves the named cards of the project (unknown kinds and ids change nothing), stores the viewport
// when given, and touches the project.
Result<void> write_canvas_layout(const db::Connection& conn, std::string_view project_id,
                                 const std::optional<CanvasViewport>& viewport,
                                 std::span<const NodePositionPatch> patches);

}  // namespace lumacrest
