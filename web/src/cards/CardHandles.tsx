// The two invisible connection points of every card, where the canvas attaches its edges: an
// incoming one on the left edge and an outgoing one on the right.

import { Handle, Position } from "@xyflow/react";
import { CARD_SOURCE_HANDLE_ID, CARD_TARGET_HANDLE_ID } from "../canvas/cardGraph";

export function CardHandles() {
  return (
    <>
      <Handle
        type="target"
        id={CARD_TARGET_HANDLE_ID}
        position={Position.Left}
        isConnectable={false}
        className="lumacrest-hidden-handle"
      />
      <Handle
        type="source"
        id={CARD_SOURCE_HANDLE_ID}
        position={Position.Right}
        isConnectable={false}
        className="lumacrest-hidden-handle"
      />
    </>
  );
}
