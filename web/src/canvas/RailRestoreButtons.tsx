// The top-left group, shown while the library rail is hidden: leave the maximized canvas, and bring
// the rail back (leaving the maximized canvas first).

import { PanelLeftOpen, Shrink } from "lucide-react";
import { memo } from "react";
import { useShallow } from "zustand/react/shallow";
import { useStudioStore } from "../store/useStudioStore";

function RailRestoreButtonsComponent() {
  const { sidebarCollapsed, canvasMaximized } = useStudioStore(
    useShallow((state) => ({ sidebarCollapsed: state.sidebarCollapsed, canvasMaximized: state.canvasMaximized })),
  );
  if (!sidebarCollapsed && !canvasMaximized) return null;

  const restoreCanvas = () => void useStudioStore.getState().toggleCanvasMaximized(false);
  const showRail = () => {
    const state = useStudioStore.getState();
    if (state.canvasMaximized) void state.toggleCanvasMaximized(false);
    state.setSidebarCollapsed(false);
  };

  return (
    <div className="absolute top-4 left-4 z-20 flex items-center gap-2">
      {canvasMaximized ? (
        <button
          type="button"
          className="pop-btn lc-amber-chip flex items-center gap-1 rounded-lg px-3 py-1.5 text-[12px] font-black"
          onClick={restoreCanvas}
        >
          <Shrink size={14} strokeWidth={2.5} />
          退出全屏画布 (Esc)
        </button>
      ) : null}
      <button
        type="button"
        aria-label="展开左侧模板与工作流栏"
        className="lc-subtle-btn flex items-center gap-1 rounded-lg px-3 py-1.5 text-[12px] font-black"
        onClick={showRail}
      >
        <PanelLeftOpen size={14} strokeWidth={2.5} style={{ color: "var(--pop-magenta)" }} />
        展开模板/工作流栏
      </button>
    </div>
  );
}

export const RailRestoreButtons = memo(RailRestoreButtonsComponent);
