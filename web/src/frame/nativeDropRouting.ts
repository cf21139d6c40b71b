// The road of files dragged in from the operating system: each event the shell pushes is hit-tested
// against the page as it stands at that moment, and the steps the drop rules decide are run on the
// store.

import type { NativeFileDropPayload } from "../api/types";
import { documentElementsFromPoint, hitTestDropZone, type ElementsFromPoint } from "../dropZones/hitTest";
import { decideNativeFileDrop, type NativeDropStep } from "../dropZones/nativeFileDrop";
import { convertScreenToCanvas, type CanvasPoint } from "../dropZones/screenToCanvasBridge";
import type { StudioState } from "../store/studioState";

export interface NativeDropRoutingDeps {
  state(): StudioState;
  elementsFromPoint: ElementsFromPoint;
  toCanvas(clientX: number, clientY: number): CanvasPoint | null;
}

// Each step reads the store afresh: an earlier step (opening the templates drawer) changes it.
export function runNativeDropSteps(steps: readonly NativeDropStep[], read: () => StudioState): void {
  for (const step of steps) {
    const state = read();
    switch (step.action) {
      case "setActiveDropTarget":
        state.setActiveDropTarget(step.target);
        break;
      case "pushToast":
        state.pushToast(step.kind, step.text);
        break;
      case "setRailTab":
        state.setRailTab(step.tab);
        break;
      case "importDroppedTemplatesFromPaths":
        void state.importDroppedTemplatesFromPaths(step.groupId, step.paths);
        break;
      case "applyDroppedImageToGeneratorSlot":
        void state.applyDroppedImageToGeneratorSlot(step.cardId, step.slot, step.source);
        break;
      case "addImageCardsFromPaths":
        void state.addImageCardsFromPaths(step.paths, step.position);
        break;
    }
  }
}

function isDropPayload(value: unknown): value is NativeFileDropPayload {
  return typeof value === "object" && value !== null && typeof (value as { kind?: unknown }).kind === "string";
}

export function routeNativeFileDrop(payload: unknown, deps: NativeDropRoutingDeps): void {
  if (!isDropPayload(payload)) return;
  const target =
    payload.kind === "leave" ? null : hitTestDropZone(payload.clientX, payload.clientY, deps.elementsFromPoint);
  const steps = decideNativeFileDrop({ payload, target, store: deps.state(), toCanvas: deps.toCanvas });
  runNativeDropSteps(steps, deps.state);
}

export function pageNativeDropDeps(state: () => StudioState): NativeDropRoutingDeps {
  return { state, elementsFromPoint: documentElementsFromPoint(), toCanvas: convertScreenToCanvas };
}
