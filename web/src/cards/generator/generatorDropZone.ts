// The page road of the generator card's two drop zones: the whole card (its reference slot) and
// its persona slot. A file drag over a zone makes it the drop target and goes no further, so the
// card does not also act for its persona slot and the canvas not for the card; every other drag
// (a template from the drawer) passes on to the canvas.

import type { DragEvent } from "react";
import { sameDropTarget, UNSUPPORTED_DROP_MESSAGE, type DropZoneName } from "../../dropZones/dropZoneNames";
import { isFileDrag } from "../../dropZones/fileDrag";
import { filterImageFiles } from "../../dropZones/imageFiles";
import type { GeneratorSlot } from "../../store/generatorCardSlice";
import type { DropTarget } from "../../store/studioState";
import type { StudioStore } from "../../store/createStudioStore";

export type GeneratorZone = Extract<DropZoneName, "generator-ref" | "generator-persona">;

export const SLOT_OF_ZONE: Readonly<Record<GeneratorZone, GeneratorSlot>> = {
  "generator-ref": "ref",
  "generator-persona": "persona",
};

export function isDropTargetOf(target: DropTarget | null, zone: GeneratorZone, cardId: string): boolean {
  return target !== null && target.zone === zone && target.cardId === cardId;
}

export interface DropZoneHandlers {
  onDragOver(event: DragEvent<HTMLElement>): void;
  onDragLeave(event: DragEvent<HTMLElement>): void;
  onDrop(event: DragEvent<HTMLElement>): void;
}

export function generatorDropZoneHandlers(store: StudioStore, zone: GeneratorZone, cardId: string): DropZoneHandlers {
  const target: DropTarget = { zone, cardId };
  return {
    onDragOver(event) {
      if (!isFileDrag(event)) return;
      event.preventDefault();
      event.stopPropagation();
      if (event.dataTransfer) event.dataTransfer.dropEffect = "copy";
      const state = store.getState();
      if (!sameDropTarget(state.activeDropTarget, target)) state.setActiveDropTarget(target);
    },
    onDragLeave(event) {
      const into = event.relatedTarget;
      if (into instanceof Node && event.currentTarget.contains(into)) return;
      const state = store.getState();
      if (isDropTargetOf(state.activeDropTarget, zone, cardId)) state.setActiveDropTarget(null);
    },
    onDrop(event) {
      if (!isFileDrag(event)) return;
      event.preventDefault();
      event.stopPropagation();
      const state = store.getState();
      state.setActiveDropTarget(null);
      const [file] = filterImageFiles(event.dataTransfer?.files);
      if (!file) {
        state.pushToast("info", UNSUPPORTED_DROP_MESSAGE);
        return;
      }
      void state.applyDroppedImageToGeneratorSlot(cardId, SLOT_OF_ZONE[zone], { kind: "file", file });
    },
  };
}
