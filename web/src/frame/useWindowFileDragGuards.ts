// While the app root is mounted: a file let go outside every drop zone is ignored instead of
// replacing the page, and any drag that ends anywhere clears the drop target.

import { useEffect } from "react";
import { isFileDrag } from "../dropZones/fileDrag";
import { useStudioStore } from "../store/useStudioStore";

export function useWindowFileDragGuards(): void {
  useEffect(() => {
    const keepFileOutOfPage = (event: DragEvent) => {
      if (isFileDrag(event)) event.preventDefault();
    };
    const clearDropTarget = () => {
      const state = useStudioStore.getState();
      if (state.activeDropTarget !== null) state.setActiveDropTarget(null);
    };
    window.addEventListener("dragover", keepFileOutOfPage);
    window.addEventListener("drop", keepFileOutOfPage);
    window.addEventListener("dragend", clearDropTarget);
    return () => {
      window.removeEventListener("dragover", keepFileOutOfPage);
      window.removeEventListener("drop", keepFileOutOfPage);
      window.removeEventListener("dragend", clearDropTarget);
    };
  }, []);
}
