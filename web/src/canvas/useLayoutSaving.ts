// The canvas's layout saves: one scheduler per open project, dropped with whatever it had pending
// when the project closes or the canvas goes away.

import { useEffect, useMemo, useRef } from "react";
import type { CanvasViewport, NodePositionPatch } from "../api/types";
import { selectOpenProjectId } from "../store/selectors";
import { useStudioStore } from "../store/useStudioStore";
import type { CardNode } from "./cardGraph";
import { layoutPositionsOf } from "./layoutPositions";
import { LayoutSaveScheduler } from "./layoutSaveScheduler";

export interface LayoutSaving {
  dragStart(): void;
  dragStop(moved: readonly CardNode[]): void;
  viewMoveEnd(viewport: CanvasViewport): void;
  dragInProgress(): boolean;
}

export function useLayoutSaving(projectId: string, currentNodes: () => CardNode[]): LayoutSaving {
  const schedulerRef = useRef<LayoutSaveScheduler | null>(null);

  useEffect(() => {
    const store = useStudioStore;
    const scheduler = new LayoutSaveScheduler({
      // Only while this canvas's project is still the open one.
      openProjectId: () => (selectOpenProjectId(store.getState()) === projectId ? projectId : null),
      readPositions: () => layoutPositionsOf(currentNodes()),
      save: (id, viewport, positions) => void store.getState().persistLayout(id, viewport, positions),
      applyPositions: (id, positions: NodePositionPatch[]) => store.getState().applyNodePositions(id, positions),
    });
    schedulerRef.current = scheduler;
    return () => {
      scheduler.dispose();
      if (schedulerRef.current === scheduler) schedulerRef.current = null;
    };
  }, [projectId, currentNodes]);

  return useMemo(
    () => ({
      dragStart: () => schedulerRef.current?.dragStart(),
      dragStop: (moved) => schedulerRef.current?.dragStop(layoutPositionsOf(moved)),
      viewMoveEnd: (viewport) => schedulerRef.current?.viewMoveEnd({ x: viewport.x, y: viewport.y, zoom: viewport.zoom }),
      dragInProgress: () => schedulerRef.current?.dragInProgress ?? false,
    }),
    [],
  );
}
