// The frame around the canvas: rail and drawers, dialogs, lightbox, maximised canvas and the
// cards waiting for the delete confirmation.

import type { StoreContext } from "./storeContext";
import type { DeleteTarget, DropTarget, RailTab } from "./studioState";

export interface FrameActions {
  setRailTab(tab: RailTab): void;
  setDrawerOpen(open: boolean): void;
  setSidebarCollapsed(collapsed: boolean): void;
  setSelectedTemplateGroupId(id: string): void;
  setTemplatePickerModalGroupId(id: string): void;
  setActiveDropTarget(target: DropTarget | null): void;
  setKieKeyModalOpen(open: boolean): void;
  setSettingsModalOpen(open: boolean): void;
  setTemplatePickerCardId(id: string | null): void;
  setLightboxImageSrc(src: string | null): void;
  openKieKeySetupGuarded(): void;
  toggleCanvasMaximized(value?: boolean): Promise<void>;
  requestDeleteCards(targets: readonly DeleteTarget[]): void;
  cancelDeleteCards(): void;
}

// One target per card: a repeated card keeps its first place and takes its last record.
function distinctDeleteTargets(targets: readonly DeleteTarget[]): DeleteTarget[] {
  const byKey = new Map<string, DeleteTarget>();
  for (const target of targets) byKey.set(`${target.kind}:${target.id}`, target);
  return [...byKey.values()];
}

export function createFrameSlice({ client, set, get }: StoreContext): FrameActions {
  return {
    setRailTab(tab) {
      const state = get();
      if (tab === state.activeRailTab && state.drawerOpen && !state.sidebarCollapsed) {
        set({ drawerOpen: false });
        return;
      }
      set({ activeRailTab: tab, drawerOpen: true, sidebarCollapsed: false });
      if (tab === "history") void get().loadHistoryGallery();
    },
    setDrawerOpen(open) {
      set({ drawerOpen: open });
    },
    setSidebarCollapsed(collapsed) {
      set(collapsed ? { sidebarCollapsed: true } : { sidebarCollapsed: false, drawerOpen: true });
    },
    setSelectedTemplateGroupId(id) {
      set({ selectedTemplateGroupId: id });
    },
    setTemplatePickerModalGroupId(id) {
      set({ templatePickerModalGroupId: id });
    },
    setActiveDropTarget(target) {
      set({ activeDropTarget: target });
    },
    setKieKeyModalOpen(open) {
      set({ kieKeyModalOpen: open });
    },
    setSettingsModalOpen(open) {
      set({ settingsModalOpen: open });
    },
    setTemplatePickerCardId(id) {
      set({ templatePickerCardId: id });
    },
    setLightboxImageSrc(src) {
      set({ lightboxImageSrc: src });
    },
    openKieKeySetupGuarded() {
      set({ kieKeyModalOpen: true });
    },
    async toggleCanvasMaximized(value) {
      const maximized = value ?? !get().canvasMaximized;
      set({ canvasMaximized: maximized });
      try {
        await client.setWindowFullscreen(maximized);
      } catch {
        // The canvas still fills the window when the window cannot go full-screen.
      }
    },
    requestDeleteCards(targets) {
      const distinct = distinctDeleteTargets(targets);
      if (distinct.length > 0) set({ pendingDeleteTargets: distinct });
    },
    cancelDeleteCards() {
      set({ pendingDeleteTargets: [] });
    },
  };
}
