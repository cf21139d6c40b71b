#include "workspace/records/canvas_records.h"

#include "error/result.h"

namespace lumacrest {

OrderedJson CanvasViewport::to_json() const {
    OrderedJson j;
    j["x"] = x;
    j["y"] = y;
    j["zoom"] = zoom;
    return j;
}

std::string CanvasViewport::to_json_text() const { return json_dump(to_json()); }

}  // namespace lumacrest
