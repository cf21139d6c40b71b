/*
 * Reads the arguments of a canvas layout save from JSON, passing read errors back to the caller.
 */
#include "workspace/records/canvas_records.h"

namespace lumacrest {

JsonResult<std::optional<CanvasViewport>> read_optional_viewport_argument(const Json& args) {
    // Arguments sent as an array have no keys to search, so they count as no viewport.
    if (!args.is_object()) return std::optional<CanvasViewport>{};
    const auto it = args.find("viewport");
    if (it == args.end() || it->is_null()) return std::optional<CanvasViewport>{};
    return std::optional<CanvasViewport>{TRY(read_record<CanvasViewport>(*it))};
}

JsonResult<std::vector<NodePositionPatch>> read_positions_argument(const Json& value) {
    return DefaultCodec<std::vector<NodePositionPatch>>::from_json(value);
}

}  // namespace lumacrest
