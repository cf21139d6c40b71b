// The label over the minimap, with the pointer's canvas position while the pointer is over the
// canvas. It lets the pointer through to the canvas beneath.

import { memo, useSyncExternalStore } from "react";
import type { PointerPositionCell } from "./pointerPositionCell";

export interface MinimapCaptionProps {
  pointer: PointerPositionCell;
}

export function minimapCaptionText(position: { x: number; y: number } | null): string {
  const base = "画布导航 · 视野框可拖动";
  return position ? `${base} (${position.x}, ${position.y})` : base;
}

function MinimapCaptionComponent({ pointer }: MinimapCaptionProps) {
  const position = useSyncExternalStore(pointer.subscribe, pointer.get);
  return (
    <div
      className="pointer-events-none absolute right-[66px] bottom-[164px] z-20 flex items-center gap-1.5 rounded-md px-2 py-0.5 text-[10px] font-black"
      style={{
        background: "var(--pop-yellow)",
        border: "2px solid #111111",
        boxShadow: "2.5px 2.5px 0px #111111",
        color: "#111111",
      }}
    >
      <span
        aria-hidden="true"
        className="inline-block h-2 w-2 rounded-full"
        style={{ background: "var(--pop-magenta)", boxShadow: "0 0 0 1px #111111" }}
      />
      <span>{minimapCaptionText(position)}</span>
    </div>
  );
}

export const MinimapCaption = memo(MinimapCaptionComponent);
