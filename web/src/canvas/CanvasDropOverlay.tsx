// The frame shown while image files are dragged over the canvas. It lets the pointer through, so
// the drag keeps reaching the canvas and the cards beneath.

import { ImagePlus } from "lucide-react";
import { memo } from "react";

function CanvasDropOverlayComponent() {
  return (
    <div
      aria-label="松手将图片放入无限画布提示"
      className="pointer-events-none absolute inset-3 z-30 flex justify-center rounded-2xl"
      style={{ border: "3px dashed var(--pop-magenta)", background: "rgba(255, 214, 0, 0.14)" }}
    >
      <span className="pop-sticker mt-10 h-fit rounded-md px-3 py-1 text-[12px]">
        <ImagePlus size={14} strokeWidth={2.5} />
        松手将图片作为独立图片卡放入无限画布
      </span>
    </div>
  );
}

export const CanvasDropOverlay = memo(CanvasDropOverlayComponent);
