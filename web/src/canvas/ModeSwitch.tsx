// What a left-button drag on empty canvas does: pan (the hand) or draw a selection box, and in box
// mode a button that selects every card.

import { Hand, SquareDashed } from "lucide-react";
import { memo } from "react";
import type { PointerMode } from "./pointerMode";

export interface ModeSwitchProps {
  mode: PointerMode;
  onModeChange(mode: PointerMode): void;
  hasCards: boolean;
  onSelectAll(): void;
}

function modeButtonClass(pressed: boolean): string {
  const look = pressed ? "pop-btn lc-amber-chip" : "border-2 border-transparent";
  return `${look} flex items-center gap-1 rounded-md px-2.5 py-1 text-[11px] font-black`;
}

function ModeSwitchComponent({ mode, onModeChange, hasCards, onSelectAll }: ModeSwitchProps) {
  return (
    <div role="group" aria-label="画布左键交互模式切换" className="pop-dock flex items-center gap-1 rounded-[10px] p-1">
      <button
        type="button"
        title="抓手平移模式（按住 Shift + 左键也可随时拉框框选）"
        aria-label="抓手平移模式"
        aria-pressed={mode === "pan"}
        className={modeButtonClass(mode === "pan")}
        onClick={() => onModeChange("pan")}
      >
        <Hand size={14} strokeWidth={2.5} />
        抓手平移
      </button>
      <button
        type="button"
        title="拉框框选模式：鼠标左键拖动即可框选多张卡片并批量删除（按住空格键可临时平移画布）"
        aria-label="拉框框选模式"
        aria-pressed={mode === "select"}
        className={modeButtonClass(mode === "select")}
        onClick={() => onModeChange("select")}
      >
        <SquareDashed size={14} strokeWidth={2.5} />
        框选卡片
      </button>
      {mode === "select" && hasCards ? (
        <button
          type="button"
          title="一键全选当前画布全部卡片 (Cmd/Ctrl+A)"
          aria-label="全选画布卡片"
          className="lc-amber-text rounded-md px-2 py-1 text-[11px] font-black"
          onClick={onSelectAll}
        >
          全选
        </button>
      ) : null}
    </div>
  );
}

export const ModeSwitch = memo(ModeSwitchComponent);
