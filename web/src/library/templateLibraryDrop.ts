// The page's own file drags over the templates tab button and the templates drawer: both mark
// the drop zone "template-library" while files hover and import the dropped images into the
// drawer's target group.

import type { DragEvent } from "react";
import { UNSUPPORTED_DROP_MESSAGE, type DropZoneName } from "../dropZones/dropZoneNames";
import { isFileDrag } from "../dropZones/fileDrag";
import { filterImageFiles } from "../dropZones/imageFiles";
import { useStudioStore } from "../store/useStudioStore";
import { templateTargetOf } from "./templateGroupView";

export const TEMPLATE_LIBRARY_ZONE: DropZoneName = "template-library";

export interface DropHandlers {
  onDragOver(event: DragEvent<HTMLElement>): void;
  onDragLeave(event: DragEvent<HTMLElement>): void;
  onDrop(event: DragEvent<HTMLElement>): void;
}

function leavesFor(event: DragEvent<HTMLElement>): boolean {
  const next = event.relatedTarget;
  return !(next instanceof Node && event.currentTarget.contains(next));
}

export const templateLibraryDropHandlers: DropHandlers = {
  onDragOver(event) {
    if (!isFileDrag(event)) return;
    event.preventDefault();
    event.stopPropagation();
    event.dataTransfer.dropEffect = "copy";
    const state = useStudioStore.getState();
    if (state.activeDropTarget?.zone !== TEMPLATE_LIBRARY_ZONE) state.setActiveDropTarget({ zone: TEMPLATE_LIBRARY_ZONE });
  },
  onDragLeave(event) {
    if (!leavesFor(event)) return;
    const state = useStudioStore.getState();
    if (state.activeDropTarget?.zone === TEMPLATE_LIBRARY_ZONE) state.setActiveDropTarget(null);
  },
  onDrop(event) {
    if (!isFileDrag(event)) return;
    event.preventDefault();
    event.stopPropagation();
    const state = useStudioStore.getState();
    state.setActiveDropTarget(null);
    const images = filterImageFiles(event.dataTransfer.files);
    if (images.length === 0) {
      state.pushToast("info", UNSUPPORTED_DROP_MESSAGE);
      return;
    }
    if (state.activeRailTab !== "templates" || !state.drawerOpen) state.setRailTab("templates");
    void state.importDroppedTemplatesFromFiles(templateTargetOf(state).id, images);
  },
};
