// The canvas as a drop zone of the page: templates dragged out of the templates drawer become
// generator cards, image files dropped from the page become image cards, both under the pointer.
// Drops onto result and image cards count as drops onto the canvas; the generator card's own zones
// stop the files they take before they get here.

import { useCallback, useMemo, type DragEvent } from "react";
import { DROP_ZONE_ATTRIBUTE, TEMPLATE_DRAG_TYPE, UNSUPPORTED_DROP_MESSAGE } from "../dropZones/dropZoneNames";
import { droppedImageCardsPosition, droppedTemplateCardPosition } from "../dropZones/dropPlacement";
import { isFileDrag, isTemplateDrag } from "../dropZones/fileDrag";
import { filterImageFiles } from "../dropZones/imageFiles";
import type { CanvasPoint } from "../dropZones/screenToCanvasBridge";
import { useStudioStore } from "../store/useStudioStore";

export const CANVAS_DROP_ZONE = "infinite-canvas";

export interface CanvasDropHandlers {
  onDragOver(event: DragEvent<HTMLElement>): void;
  onDragLeave(event: DragEvent<HTMLElement>): void;
  onDrop(event: DragEvent<HTMLElement>): void;
}

function isCanvasTarget(): boolean {
  return useStudioStore.getState().activeDropTarget?.zone === CANVAS_DROP_ZONE;
}

function dropTemplate(event: DragEvent<HTMLElement>, toCanvas: (x: number, y: number) => CanvasPoint): boolean {
  const templateId = event.dataTransfer.getData(TEMPLATE_DRAG_TYPE);
  if (!templateId) return false;
  event.preventDefault();
  const state = useStudioStore.getState();
  const template = state.templates.find((candidate) => candidate.id === templateId);
  if (!template) return true;
  const point = toCanvas(event.clientX, event.clientY);
  void state.spawnCardFromTemplate(template, droppedTemplateCardPosition(point));
  return true;
}

function dropFiles(event: DragEvent<HTMLElement>, toCanvas: (x: number, y: number) => CanvasPoint): void {
  event.preventDefault();
  const state = useStudioStore.getState();
  state.setActiveDropTarget(null);
  const files = filterImageFiles(event.dataTransfer.files);
  if (files.length === 0) {
    state.pushToast("info", UNSUPPORTED_DROP_MESSAGE);
    return;
  }
  const point = toCanvas(event.clientX, event.clientY);
  void state.addImageCardsFromFiles(files, droppedImageCardsPosition(point));
}

export function useCanvasDrops(toCanvas: (clientX: number, clientY: number) => CanvasPoint): CanvasDropHandlers {
  const onDragOver = useCallback((event: DragEvent<HTMLElement>) => {
    if (isTemplateDrag(event)) {
      event.preventDefault();
      event.dataTransfer.dropEffect = "copy";
      return;
    }
    if (!isFileDrag(event)) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = "copy";
    if (!isCanvasTarget()) useStudioStore.getState().setActiveDropTarget({ zone: CANVAS_DROP_ZONE });
  }, []);

  const onDragLeave = useCallback((event: DragEvent<HTMLElement>) => {
    const into = event.relatedTarget;
    if (into instanceof Node && event.currentTarget.contains(into)) return;
    if (isCanvasTarget()) useStudioStore.getState().setActiveDropTarget(null);
  }, []);

  const onDrop = useCallback(
    (event: DragEvent<HTMLElement>) => {
      if (isTemplateDrag(event) && dropTemplate(event, toCanvas)) return;
      if (isFileDrag(event)) dropFiles(event, toCanvas);
    },
    [toCanvas],
  );

  return useMemo(() => ({ onDragOver, onDragLeave, onDrop }), [onDragOver, onDragLeave, onDrop]);
}

export const canvasDropZoneAttributes = { [DROP_ZONE_ATTRIBUTE]: CANVAS_DROP_ZONE } as const;
