import { FolderKanban, History, LayoutTemplate, Tags, UserCheck, type LucideIcon } from "lucide-react";
import type { RailTab } from "../store/studioState";

export interface RailTabEntry {
  tab: RailTab;
  label: string;
  Icon: LucideIcon;
}

export const RAIL_TABS: readonly RailTabEntry[] = [
  { tab: "templates", label: "精选模板", Icon: LayoutTemplate },
  { tab: "logos", label: "产品Logo", Icon: Tags },
  { tab: "projects", label: "画布工程", Icon: FolderKanban },
  { tab: "personas", label: "常用人像", Icon: UserCheck },
  { tab: "history", label: "历史成片", Icon: History },
];

// What a click on the tab does under the store's rule: the open tab of a shown drawer closes it,
// every other click opens that tab's drawer.
export function tabClickOpens(
  tab: RailTab,
  state: { activeRailTab: RailTab; drawerOpen: boolean; sidebarCollapsed: boolean },
): boolean {
  return !(tab === state.activeRailTab && state.drawerOpen && !state.sidebarCollapsed);
}
