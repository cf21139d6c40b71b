// The card's header, its drag handle: the grip, the card's name, the "derived" sticker of a card
// made from a result, the DRAG chip and the delete button.

import { GripHorizontal, Trash2 } from "lucide-react";
import type { MouseEvent } from "react";

export function GeneratorCardHeader({ derived, onDelete }: { derived: boolean; onDelete(): void }) {
  const remove = (event: MouseEvent) => {
    // The click stays on the button: deleting a card does not select it first.
    event.stopPropagation();
    onDelete();
  };
  return (
    <div
      className="pop-header-halftone lumacrest-drag-handle flex cursor-grab items-center justify-between gap-2 rounded-t-[9px] px-3 py-2"
      style={{
        background: "var(--gen-header-bg)",
        color: "var(--gen-header-ink)",
        borderBottom: "2.5px solid var(--border-subtle)",
      }}
    >
      <div className="relative z-[1] flex min-w-0 items-center gap-1.5">
        <GripHorizontal size={15} strokeWidth={2.6} aria-hidden />
        <span className="text-[12px] font-black">封面生成器卡</span>
        {derived && <span className="pop-sticker-cyan rounded px-1.5 py-px text-[10px]">衍生精修</span>}
      </div>
      <div className="relative z-[1] flex items-center gap-1.5">
        <span className="rounded px-1.5 py-px text-[9px] font-black" style={{ color: "#FFD600", background: "#111111" }}>
          DRAG
        </span>
        <button
          type="button"
          className="nodrag pop-btn flex h-6 w-6 items-center justify-center rounded-md"
          style={{ background: "var(--bg-surface)", color: "var(--text-primary)" }}
          title="删除此生成器卡（需二次确认）"
          aria-label="删除此生成器卡"
          onClick={remove}
        >
          <Trash2 size={13} strokeWidth={2.6} aria-hidden />
        </button>
      </div>
    </div>
  );
}
