// Controls laid over a card's image while the pointer is on it: the zoom button that opens the
// lightbox, and the drag-out strip or tag that hands the file to other applications.

import { Expand, GripVertical } from "lucide-react";
import type { DragEvent, MouseEvent, ReactNode } from "react";

export function ZoomButton({ title, label, onOpen }: { title: string; label: string; onOpen(): void }) {
  const open = (event: MouseEvent) => {
    // The click opens the lightbox and goes no further: the card is not selected by it.
    event.stopPropagation();
    onOpen();
  };
  return (
    <button
      type="button"
      className="nodrag absolute right-2 top-2 flex h-7 w-7 items-center justify-center rounded-md"
      style={{ background: "#111111", color: "#FFD600", border: "2px solid #111111" }}
      title={title}
      aria-label={label}
      onClick={open}
    >
      <Expand size={14} strokeWidth={2.8} aria-hidden />
    </button>
  );
}

interface DragOutProps {
  className: string;
  title: string;
  text: ReactNode;
  onDragStart(event: DragEvent<HTMLElement>): void;
}

export function DragOutStrip({ className, title, text, onDragStart }: DragOutProps) {
  return (
    <div
      draggable
      className={`nodrag flex cursor-grab items-center justify-center gap-1 rounded-md px-2 py-1 text-[10px] font-black ${className}`}
      style={{
        background: "var(--pop-yellow)",
        color: "#111111",
        border: "2px solid #111111",
        boxShadow: "2px 2px 0px #111111",
      }}
      title={title}
      onDragStart={onDragStart}
    >
      <GripVertical size={12} strokeWidth={2.8} aria-hidden />
      {text}
    </div>
  );
}
