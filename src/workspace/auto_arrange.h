#pragma once

#include "workspace/records/canvas_records.h"

#include <vector>

namespace lumacrest {

// Lays a project out again from top to bottom and answers the new position of every card: image
// cards first (those that some generator card was derived from in one column, the others in rows
// of four), then one block per generator card with its result rows beside it. Derived blocks sit
// next to their source; one that would land on a card already placed is moved down by the nudge
// rule, so the layout never stacks cards. Pure: reads only the snapshot.
std::vector<NodePositionPatch> arrange_canvas(const CanvasProjectSnapshot& snapshot);

}  // namespace lumacrest
