// The bottom-left group: the pointer mode switch, a new blank generator card and the backend's
// tidy-up of the whole canvas.

import { LayoutGrid, Plus } from "lucide-react";
import { memo } from "react";
import { useStudioStore } from "../store/useStudioStore";
import { ModeSwitch, type ModeSwitchProps } from "./ModeSwitch";

export const BLANK_CARD_WORKFLOW_ID = "viral_cover_recreate_v1";

export type ToolDockProps = ModeSwitchProps;

function ToolDockComponent(props: ToolDockProps) {
  const spawnBlankCard = useStudioStore((state) => state.spawnBlankCard);
  const autoArrangeActiveProject = useStudioStore((state) => state.autoArrangeActiveProject);
  return (
    <div className="absolute bottom-4 left-4 z-20 flex items-center gap-[10px]">
      <ModeSwitch {...props} />
      <button
        type="button"
        className="pop-btn lc-amber-chip flex items-center gap-1 rounded-lg px-3 py-1.5 text-[12px] font-black"
        onClick={() => void spawnBlankCard(BLANK_CARD_WORKFLOW_ID)}
      >
        <Plus size={14} strokeWidth={2.5} />
        新建空白生成卡
      </button>
      <button
        type="button"
        className="pop-btn lc-cyan-chip flex items-center gap-1 rounded-lg px-3 py-1.5 text-[12px] font-black"
        onClick={() => void autoArrangeActiveProject()}
      >
        <LayoutGrid size={14} strokeWidth={2.5} />
        一键整理布局
      </button>
    </div>
  );
}

export const ToolDock = memo(ToolDockComponent);
