// The studio store: the page's one state container, built on a command client. The page makes one
// (useStudioStore.ts); tests make a fresh one per case with a fake client. Everything a store
// keeps outside its state (the start-up run, the event subscriptions, the project load counter,
// the layout holds) belongs to that store alone.

import { create } from "zustand";
import { loadBuiltinCatalog } from "../api/builtinCatalog";
import type { StudioClient } from "../api/studioClient";
import { createAppUpdateSlice } from "./appUpdateSlice";
import { createCardRemovalSlice } from "./cardRemovalSlice";
import { createFrameSlice } from "./frameSlice";
import { createGenerationSlice } from "./generationSlice";
import { createGeneratorCardSlice } from "./generatorCardSlice";
import { createHistorySlice } from "./historySlice";
import { createImageCardSlice } from "./imageCardSlice";
import { createLayoutHolds } from "./layoutHolds";
import { createPersonaSlice } from "./personaSlice";
import { createProductLogoSlice } from "./productLogoSlice";
import { createProjectLoadSlice } from "./projectLoadSlice";
import { createProjectSlice } from "./projectSlice";
import { createResultCardSlice } from "./resultCardSlice";
import { createSettingsSlice } from "./settingsSlice";
import { createStartupSlice } from "./startupSlice";
import type { StoreContext, StudioStoreDeps } from "./storeContext";
import { initialStudioFields, type StudioState } from "./studioState";
import { createTemplateLibrarySlice } from "./templateLibrarySlice";
import { createToastSlice } from "./toastSlice";

const pageDeps: StudioStoreDeps = { loadBuiltinCatalog };

export function createStudioStore(client: StudioClient, deps: Partial<StudioStoreDeps> = {}) {
  const layoutHolds = createLayoutHolds();
  const useStore = create<StudioState>()((set, get) => {
    const ctx: StoreContext = { client, set, get, layoutHolds, deps: { ...pageDeps, ...deps } };
    return {
      ...initialStudioFields(),
      ...createToastSlice(ctx),
      ...createFrameSlice(ctx),
      ...createStartupSlice(ctx),
      ...createSettingsSlice(ctx),
      ...createProjectSlice(ctx),
      ...createProjectLoadSlice(ctx),
      ...createGeneratorCardSlice(ctx),
      ...createGenerationSlice(ctx),
      ...createCardRemovalSlice(ctx),
      ...createImageCardSlice(ctx),
      ...createResultCardSlice(ctx),
      ...createHistorySlice(ctx),
      ...createTemplateLibrarySlice(ctx),
      ...createProductLogoSlice(ctx),
      ...createPersonaSlice(ctx),
      ...createAppUpdateSlice(ctx),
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
