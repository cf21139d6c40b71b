// The dark column at the left edge: five tab buttons and, at the bottom, the button that hides
// the whole rail. The templates button is also a drop zone of the template library.

import { ChevronsLeft } from "lucide-react";
import { memo, type CSSProperties } from "react";
import { useShallow } from "zustand/react/shallow";
import { DROP_ZONE_ATTRIBUTE } from "../dropZones/dropZoneNames";
import type { RailTab } from "../store/studioState";
import { useStudioStore } from "../store/useStudioStore";
import { RAIL_TABS, type RailTabEntry } from "./railTabs";
import { TEMPLATE_LIBRARY_ZONE, templateLibraryDropHandlers } from "./templateLibraryDrop";

const kDropHighlight: CSSProperties = {
  border: "2px dashed #FFD600",
  background: "#FFD600",
  color: "#111111",
  transform: "scale(1.05)",
};

const kPressed: CSSProperties = {
  border: "2px solid #111111",
  background: "var(--rail-active-bg)",
  color: "var(--rail-active-text)",
  boxShadow: "var(--rail-active-shadow)",
};

const kCollapseButton: CSSProperties = {
  background: "var(--pop-cyan)",
  color: "#111111",
  borderColor: "#111111",
  boxShadow: "2.5px 2.5px 0px var(--pop-yellow)",
};

interface LibraryRailProps {
  onTab(tab: RailTab): void;
}

export const LibraryRail = memo(function LibraryRail({ onTab }: LibraryRailProps) {
  const { activeRailTab, drawerOpen, dropHovering } = useStudioStore(
    useShallow((state) => ({
      activeRailTab: state.activeRailTab,
      drawerOpen: state.drawerOpen,
      dropHovering: state.activeDropTarget?.zone === TEMPLATE_LIBRARY_ZONE,
    })),
  );
  const setSidebarCollapsed = useStudioStore((state) => state.setSidebarCollapsed);

  return (
    <nav
      className="relative z-10 flex h-full w-[68px] shrink-0 select-none flex-col items-center px-1.5 py-3"
      style={{ borderRight: "3px solid var(--border-subtle)", background: "var(--rail-bg)", color: "var(--rail-text)" }}
    >
      <div className="flex flex-col items-center gap-2">
        {RAIL_TABS.map((entry) => (
          <RailTabButton
            key={entry.tab}
            entry={entry}
            pressed={entry.tab === activeRailTab && drawerOpen}
            dropHovering={entry.tab === "templates" && dropHovering}
            onTab={onTab}
          />
        ))}
      </div>
      <button
        type="button"
        className="pop-btn mt-auto flex w-[52px] flex-col items-center gap-0.5 rounded-lg py-2 text-[10px] font-black"
        style={kCollapseButton}
        title="完全收起左侧工作流栏（让无限画布占满全屏宽度）"
        aria-label="完全收起左侧边栏"
        onClick={() => setSidebarCollapsed(true)}
      >
        <ChevronsLeft size={16} />
        全收起
      </button>
    </nav>
  );
});

interface RailTabButtonProps {
  entry: RailTabEntry;
  pressed: boolean;
  dropHovering: boolean;
  onTab(tab: RailTab): void;
}

function RailTabButton({ entry, pressed, dropHovering, onTab }: RailTabButtonProps) {
  const { tab, label, Icon } = entry;
  const look = dropHovering ? kDropHighlight : pressed ? kPressed : undefined;
  const zone = tab === "templates" ? { [DROP_ZONE_ATTRIBUTE]: TEMPLATE_LIBRARY_ZONE, ...templateLibraryDropHandlers } : {};
  return (
    <button
      type="button"
      aria-pressed={pressed}
      className={`flex w-[52px] flex-col items-center gap-1 rounded-lg py-2 text-[10px] font-black transition ${
        look ? "" : "border-2 border-transparent opacity-80 hover:bg-white/10 hover:opacity-100"
      }`}
      style={look}
      onClick={() => onTab(tab)}
      {...zone}
    >
      <Icon size={16} aria-hidden="true" />
      <span>{label}</span>
    </button>
  );
}
