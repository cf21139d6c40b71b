// What every slice of the studio store is built with: the command client, the store's own read
// and set, the layout holds shared by the layout save and the result-card merge, and the page
// facilities the start-up needs beside the client.

import type { StoreApi } from "zustand";
import type { BuiltinCatalog } from "../api/builtinCatalog";
import { normalizeError } from "../api/errors";
import type { StudioClient } from "../api/studioClient";
import type { CanvasProjectSnapshot } from "../api/types";
import type { LayoutHolds } from "./layoutHolds";
import { refreshProjectCounts } from "./projectCounts";
import type { StudioState } from "./studioState";

export interface StudioStoreDeps {
  // Reads the built-in workflow catalog from the page's own origin, once per start-up run.
  loadBuiltinCatalog(): Promise<BuiltinCatalog>;
}

export interface StoreContext {
  client: StudioClient;
  set: StoreApi<StudioState>["setState"];
  get: StoreApi<StudioState>["getState"];
  layoutHolds: LayoutHolds;
  deps: StudioStoreDeps;
}

// Every refused command ends as one error toast with the normalised message.
export function showFailure(ctx: StoreContext, error: unknown): void {
  ctx.get().pushToast("error", normalizeError(error).message);
}

export function openProjectId(state: StudioState): string | null {
  return state.activeProject?.project.id ?? null;
}

// An update of the open snapshot, used inside set(state => …): applied only while `projectId` is
// still the open project, with the project counts refreshed; the state itself (no change, no
// notification) otherwise or when the change returns the snapshot unchanged.
export function changeOpenProject(
  state: StudioState,
  projectId: string,
  change: (snapshot: CanvasProjectSnapshot) => CanvasProjectSnapshot,
): StudioState | Partial<StudioState> {
  const snapshot = state.activeProject;
  if (!snapshot || snapshot.project.id !== projectId) return state;
  const next = change(snapshot);
  if (next === snapshot) return state;
  return { activeProject: next, projects: refreshProjectCounts(state.projects, next) };
}
