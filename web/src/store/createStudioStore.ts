// The studio store: the page's one state container, built on a command client. The page makes one
// (useStudioStore.ts); tests make a fresh one per case with a fake client.

import { create } from "zustand";
import type { StudioClient } from "../api/studioClient";
import { createCardRemovalSlice } from "./cardRemovalSlice";
import { createFrameSlice } from "./frameSlice";
import { createGeneratorCardSlice } from "./generatorCardSlice";
import { createHistorySlice } from "./historySlice";
import { createImageCardSlice } from "./imageCardSlice";
import { createLayoutHolds } from "./layoutHolds";
import { createProjectSlice } from "./projectSlice";
import { createResultCardSlice } from "./resultCardSlice";
import { createSettingsSlice } from "./settingsSlice";
import type { StoreContext } from "./storeContext";
import { initialStudioFields, type StudioState } from "./studioState";
import { createToastSlice } from "./toastSlice";

export function createStudioStore(client: StudioClient) {
  const layoutHolds = createLayoutHolds();
  const useStore = create<StudioState>()((set, get) => {
    const ctx: StoreContext = { client, set, get, layoutHolds };
    return {
      ...initialStudioFields(),
      ...createToastSlice(ctx),
      ...createFrameSlice(ctx),
      ...createSettingsSlice(ctx),
      ...createProjectSlice(ctx),
      ...createGeneratorCardSlice(ctx),
      ...createCardRemovalSlice(ctx),
      ...createImageCardSlice(ctx),
      ...createResultCardSlice(ctx),
      ...createHistorySlice(ctx),
    };
  });
  // Held positions belong to the project the user moved cards in: once another project is open,
  // a save that never went out (dropped by the switch) must not pin its cards on a later visit.
  useStore.subscribe((state, previous) => {
    if (state.activeProject?.project.id !== previous.activeProject?.project.id) {
      layoutHolds.keepOnly(state.activeProject?.project.id ?? null);
    }
  });
  return useStore;
}

export type StudioStore = ReturnType<typeof createStudioStore>;
