// The library rail and, beside it, the open drawer. The drawers' local state lives here, so it
// outlasts switching tabs and collapsing the rail; it starts afresh when the panel is mounted
// again (after the canvas was maximised).

import { useCallback } from "react";
import { useShallow } from "zustand/react/shallow";
import { HistoryDrawer } from "../drawers/HistoryDrawer";
import { PersonasDrawer } from "../drawers/PersonasDrawer";
import { ProjectsDrawer } from "../drawers/ProjectsDrawer";
import { DROP_ZONE_ATTRIBUTE } from "../dropZones/dropZoneNames";
import { selectRailState } from "../store/selectors";
import type { RailTab } from "../store/studioState";
import { useStudioStore } from "../store/useStudioStore";
import { LibraryRail } from "./LibraryRail";
import { LogosDrawer } from "./LogosDrawer";
import { INITIAL_HISTORY_UI, useRailLocalState, type RailLocalState } from "./railLocalState";
import { tabClickOpens } from "./railTabs";
import { TEMPLATE_LIBRARY_ZONE, templateLibraryDropHandlers } from "./templateLibraryDrop";
import { TemplatesDrawer } from "./TemplatesDrawer";

export function LibraryPanel() {
  const { activeRailTab, drawerOpen, sidebarCollapsed } = useStudioStore(useShallow(selectRailState));
  const local = useRailLocalState();
  const patchHistory = local.history.patch;

  const onTab = useCallback(
    (tab: RailTab) => {
      const state = useStudioStore.getState();
      // Opening the history drawer lists every cover; its filters say so too.
      if (tab === "history" && tabClickOpens(tab, state)) {
        const { search, projectFilter, ratioFilter } = INITIAL_HISTORY_UI;
        patchHistory({ search, projectFilter, ratioFilter });
      }
      state.setRailTab(tab);
    },
    [patchHistory],
  );

  if (sidebarCollapsed) return null;
  return (
    <div className="flex h-full shrink-0">
      <LibraryRail onTab={onTab} />
      {drawerOpen && <DrawerPanel tab={activeRailTab} local={local} />}
    </div>
  );
}

function DrawerPanel({ tab, local }: { tab: RailTab; local: RailLocalState }) {
  const zone = tab === "templates" ? { [DROP_ZONE_ATTRIBUTE]: TEMPLATE_LIBRARY_ZONE, ...templateLibraryDropHandlers } : {};
  return (
    <section
      className="relative flex h-full w-[300px] shrink-0 flex-col overflow-hidden"
      style={{ borderRight: "3px solid var(--border-subtle)", background: "var(--bg-surface)" }}
      {...zone}
    >
      {tab === "templates" && <TemplatesDrawer local={local.templates} skipNextCommit={local.skipNextCommit} />}
      {tab === "logos" && <LogosDrawer local={local.logos} />}
      {tab === "projects" && <ProjectsDrawer local={local.projects} skipNextCommit={local.skipNextCommit} />}
      {tab === "personas" && <PersonasDrawer />}
      {tab === "history" && <HistoryDrawer local={local.history} />}
    </section>
  );
}
