// The layers that cover the whole window, lowest first. They share one stacking level, so the one
// mounted later covers the earlier ones: the dialogs in their mounting order, then the lightbox.
// Only the topmost open layer answers keys and holds the focus; the ones beneath wait.

import type { StudioState } from "../store/studioState";

export type ModalLayer = "apiKey" | "settings" | "templatePicker" | "deleteConfirm" | "lightbox";

type LayerView = Pick<
  StudioState,
  "kieKeyModalOpen" | "settingsModalOpen" | "templatePickerCardId" | "pendingDeleteTargets" | "lightboxImageSrc"
>;

const LAYER_IS_OPEN: ReadonlyArray<[ModalLayer, (state: LayerView) => boolean]> = [
  ["apiKey", (state) => state.kieKeyModalOpen],
  ["settings", (state) => state.settingsModalOpen],
  ["templatePicker", (state) => state.templatePickerCardId !== null],
  ["deleteConfirm", (state) => state.pendingDeleteTargets.length > 0],
  ["lightbox", (state) => state.lightboxImageSrc !== null],
];

export function topmostModalLayer(state: LayerView): ModalLayer | null {
  for (let i = LAYER_IS_OPEN.length - 1; i >= 0; i--) {
    const [layer, isOpen] = LAYER_IS_OPEN[i];
    if (isOpen(state)) return layer;
  }
  return null;
}

// A selector: true while `layer` is open with nothing above it.
export const selectIsTopmostLayer =
  (layer: ModalLayer) =>
  (state: LayerView): boolean =>
    topmostModalLayer(state) === layer;
