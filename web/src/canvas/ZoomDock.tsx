// The zoom dock at the bottom right: zoom in, the percentage (back to 100 %), zoom out, the
// minimap switch, fit all cards and maximize. It reads only the view's zoom, so panning never draws
// it again.

import { useStore } from "@xyflow/react";
import { Expand, Map as MapIcon, Minus, Plus, Scan, Shrink } from "lucide-react";
import { memo, type CSSProperties, type ReactNode } from "react";
import { useStudioStore } from "../store/useStudioStore";
import type { ViewCommands } from "./useViewCommands";
import { canZoomIn, canZoomOut, zoomPercentText } from "./viewMath";

export interface ZoomDockProps {
  commands: ViewCommands;
  minimapShown: boolean;
  onToggleMinimap(): void;
}

interface DockButtonProps {
  label: string;
  title: string;
  onClick(): void;
  disabled?: boolean;
  pressed?: boolean;
  pressedLook?: CSSProperties;
  compact?: boolean;
  last?: boolean;
  children: ReactNode;
}

const MINIMAP_SHOWN_LOOK: CSSProperties = { background: "#FFD600", color: "#111111" };
const MAXIMIZED_LOOK: CSSProperties = { background: "#FF2E63", color: "#FFFFFF" };

function DockButton({ label, title, onClick, disabled, pressed, pressedLook, compact, last, children }: DockButtonProps) {
  const height = compact ? "py-[6px]" : "h-9";
  const separator = last ? "" : "border-b-2 border-(--border-subtle)";
  return (
    <button
      type="button"
      aria-label={label}
      title={title}
      aria-pressed={pressed}
      disabled={disabled}
      onClick={onClick}
      style={pressed ? pressedLook : undefined}
      className={`flex w-full items-center justify-center ${height} ${separator} text-(--text-primary) hover:bg-(--pop-yellow) hover:text-[#111111] disabled:opacity-35 disabled:hover:bg-transparent`}
    >
      {children}
    </button>
  );
}

const selectZoom = (state: { transform: [number, number, number] }) => state.transform[2];

function ZoomDockComponent({ commands, minimapShown, onToggleMinimap }: ZoomDockProps) {
  const zoom = useStore(selectZoom);
  const maximized = useStudioStore((state) => state.canvasMaximized);
  const toggleCanvasMaximized = useStudioStore((state) => state.toggleCanvasMaximized);
  const minimapText = minimapShown ? "隐藏画布导航小窗口" : "显示画布导航小窗口";

  return (
    <div
      role="toolbar"
      aria-label="无限画布缩放与全屏控制栏"
      className="pop-dock absolute right-4 bottom-4 z-20 flex w-10 flex-col items-stretch overflow-hidden rounded-[10px]"
    >
      <DockButton label="放大画布" title="放大画布" onClick={commands.zoomIn} disabled={!canZoomIn(zoom)}>
        <Plus size={16} strokeWidth={2.5} />
      </DockButton>
      <DockButton label="重置缩放比例为100%" title="点击恢复 100% 原始缩放比例" onClick={commands.actualSize} compact>
        <span className="lc-amber-text text-[10px] font-black">{zoomPercentText(zoom)}</span>
      </DockButton>
      <DockButton
        label="缩小画布"
        title="缩小画布（亦可使用鼠标滚轮向下自然缩小）"
        onClick={commands.zoomOut}
        disabled={!canZoomOut(zoom)}
      >
        <Minus size={16} strokeWidth={2.5} />
      </DockButton>
      <DockButton
        label={minimapText}
        title={minimapText}
        onClick={onToggleMinimap}
        pressed={minimapShown}
        pressedLook={MINIMAP_SHOWN_LOOK}
      >
        <MapIcon size={16} strokeWidth={2.5} />
      </DockButton>
      <DockButton label="居中适配查看全部卡片" title="居中适配查看全部卡片" onClick={commands.fitAll}>
        <Scan size={16} strokeWidth={2.5} />
      </DockButton>
      <DockButton
        label={maximized ? "退出全屏无限画布" : "最大化无限画布"}
        title={maximized ? "退出全屏无限画布 (Esc)" : "最大化无限画布（占满全屏）"}
        onClick={() => void toggleCanvasMaximized()}
        pressed={maximized}
        pressedLook={MAXIMIZED_LOOK}
        last
      >
        {maximized ? <Shrink size={16} strokeWidth={2.5} /> : <Expand size={16} strokeWidth={2.5} />}
      </DockButton>
    </div>
  );
}

export const ZoomDock = memo(ZoomDockComponent);
