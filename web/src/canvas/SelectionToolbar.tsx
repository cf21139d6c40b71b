// The toolbar over a selection of cards: what is selected, a delete button that asks for
// confirmation, and a button that clears the selection.

import { Trash, X } from "lucide-react";
import { memo } from "react";
import type { CardNode } from "./cardGraph";
import { bulkDeleteButtonText, selectionCounts, selectionPartsText } from "./selectionToolbarText";

export interface SelectionToolbarProps {
  selected: readonly CardNode[];
  onDelete(): void;
  onClear(): void;
}

function SelectionToolbarComponent({ selected, onDelete, onClear }: SelectionToolbarProps) {
  const counts = selectionCounts(selected);
  return (
    <div
      role="toolbar"
      aria-label="已框选卡片批量操作栏"
      className="pop-dock absolute top-4 left-1/2 z-20 flex -translate-x-1/2 items-center gap-2.5 rounded-[10px] px-3 py-1.5 text-[12px] font-black"
    >
      <span>
        已选中 <span className="lc-amber-text">{counts.total}</span> 张卡片（{selectionPartsText(counts)}）
      </span>
      <button
        type="button"
        aria-label="批量删除已选卡片"
        className="pop-btn lc-danger-box flex items-center gap-1 rounded-md px-2.5 py-1 text-[11px] font-black"
        onClick={onDelete}
      >
        <Trash size={13} strokeWidth={2.5} />
        {bulkDeleteButtonText(counts.total)}
      </button>
      <button
        type="button"
        title="取消当前卡片选中状态"
        aria-label="取消选中卡片"
        className="lc-subtle-btn flex items-center rounded-md p-1"
        onClick={onClear}
      >
        <X size={14} strokeWidth={2.5} />
      </button>
    </div>
  );
}

export const SelectionToolbar = memo(SelectionToolbarComponent);
