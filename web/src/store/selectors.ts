// Small selectors for components. A selector that builds an object or a list must be read with
// useShallow (zustand/react/shallow), or every store change would look like a new value.

import type { GeneratorCard, PersonaPhoto, ResultCard } from "../api/types";
import { hasId } from "./idSets";
import { defaultPersonaOf } from "./newCardParams";
import type { StudioState } from "./studioState";

export const selectOpenProjectId = (state: StudioState): string | null => state.activeProject?.project.id ?? null;

export const selectGeneratorCard =
  (cardId: string) =>
  (state: StudioState): GeneratorCard | undefined =>
    state.activeProject?.generatorCards.find((card) => card.id === cardId);

// A new list at every call: read it with useShallow.
export const selectResultCardsOf =
  (generatorCardId: string) =>
  (state: StudioState): ResultCard[] =>
    state.activeProject?.resultCards.filter((card) => card.generatorCardId === generatorCardId) ?? [];

export const selectIsSubmitting = (cardId: string) => (state: StudioState) => hasId(state.submittingCardIds, cardId);

export const selectIsRetrying = (resultCardId: string) => (state: StudioState) =>
  hasId(state.retryingCardIds, resultCardId);

export const selectDefaultPersona = (state: StudioState): PersonaPhoto | undefined => defaultPersonaOf(state.personas);

// A new object at every call: read it with useShallow.
export const selectRailState = (state: StudioState) => ({
  activeRailTab: state.activeRailTab,
  drawerOpen: state.drawerOpen,
  sidebarCollapsed: state.sidebarCollapsed,
});

// True while any dialog or the lightbox covers the canvas, so canvas shortcuts stand aside.
export const selectAnyDialogOpen = (state: StudioState): boolean =>
  state.pendingDeleteTargets.length > 0 ||
  state.kieKeyModalOpen ||
  state.settingsModalOpen ||
  state.templatePickerCardId !== null ||
  state.lightboxImageSrc !== null;
