// The canvas with the node-graph provider it needs, for a parent that does not provide one.

import { ReactFlowProvider } from "@xyflow/react";
import { InfiniteCanvas, type InfiniteCanvasProps } from "./InfiniteCanvas";

export function CanvasWorkspace(props: InfiniteCanvasProps) {
  return (
    <ReactFlowProvider>
      <InfiniteCanvas {...props} />
    </ReactFlowProvider>
  );
}
