// The canvas's keyboard: one set of window listeners while the canvas is mounted. Whether a dialog
// was open is read when the key event starts its way through the page, so a key that a dialog or
// the lightbox handles by closing itself (Escape) does not go on to act on the canvas as well.

import { useEffect, useRef } from "react";
import { selectAnyDialogOpen } from "../store/selectors";
import { useStudioStore } from "../store/useStudioStore";
import type { CardNode } from "./cardGraph";
import { deleteTargetsOf } from "./deleteTargets";
import { routeCanvasKeyDown, routeCanvasKeyUp } from "./keyRouting";
import { clearNodeSelection, selectAllNodes, selectedNodes } from "./workingNodes";

export interface CanvasKeyHandlers {
  currentNodes(): CardNode[];
  editNodes(edit: (nodes: CardNode[]) => CardNode[]): void;
  setSpaceHeld(held: boolean): void;
  // Also ends the canvas's own frame around the selection.
  onSelectionCleared(): void;
}

export function useCanvasKeys(handlers: CanvasKeyHandlers): void {
  const handlersRef = useRef(handlers);
  handlersRef.current = handlers;

  useEffect(() => {
    const store = useStudioStore;
    const dialogOpenAtStart = new WeakSet<Event>();

    const onKeyDownCapture = (event: KeyboardEvent) => {
      if (selectAnyDialogOpen(store.getState())) dialogOpenAtStart.add(event);
    };

    const onKeyDown = (event: KeyboardEvent) => {
      const state = store.getState();
      const { currentNodes, editNodes, setSpaceHeld, onSelectionCleared } = handlersRef.current;
      const selected = selectedNodes(currentNodes());
      const action = routeCanvasKeyDown(event, {
        dialogOpen: dialogOpenAtStart.has(event) || selectAnyDialogOpen(state),
        selectedCount: selected.length,
        maximized: state.canvasMaximized,
      });
      if (action.preventDefault) event.preventDefault();
      switch (action.type) {
        case "spaceDown":
          setSpaceHeld(true);
          break;
        case "selectAll":
          editNodes(selectAllNodes);
          break;
        case "requestDelete":
          state.requestDeleteCards(deleteTargetsOf(currentNodes()));
          break;
        case "clearSelection":
          editNodes(clearNodeSelection);
          onSelectionCleared();
          break;
        case "restoreCanvas":
          void state.toggleCanvasMaximized(false);
          break;
      }
    };

    const onKeyUp = (event: KeyboardEvent) => {
      if (routeCanvasKeyUp(event).type === "spaceUp") handlersRef.current.setSpaceHeld(false);
    };
    const onBlur = () => handlersRef.current.setSpaceHeld(false);

    window.addEventListener("keydown", onKeyDownCapture, true);
    window.addEventListener("keydown", onKeyDown);
    window.addEventListener("keyup", onKeyUp);
    window.addEventListener("blur", onBlur);
    return () => {
      window.removeEventListener("keydown", onKeyDownCapture, true);
      window.removeEventListener("keydown", onKeyDown);
      window.removeEventListener("keyup", onKeyUp);
      window.removeEventListener("blur", onBlur);
    };
  }, []);
}
