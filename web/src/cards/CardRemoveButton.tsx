// The × in a card's header that asks to remove the card from the canvas (the removal itself is
// confirmed in a dialog).

import { X } from "lucide-react";
import type { MouseEvent } from "react";

export function CardRemoveButton({ title, label, onClick }: { title: string; label: string; onClick(event: MouseEvent): void }) {
  return (
    <button
      type="button"
      className="nodrag relative z-[1] flex h-5 w-5 shrink-0 items-center justify-center rounded hover:bg-black/15"
      title={title}
      aria-label={label}
      onClick={onClick}
    >
      <X size={14} strokeWidth={3} aria-hidden />
    </button>
  );
}
