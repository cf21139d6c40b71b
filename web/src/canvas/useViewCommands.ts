// The zoom dock's view commands: a zoom step about the view centre, 100 % and fitting every card,
// each animated; their end is a move of the view like any other, so it is saved.

import { useReactFlow } from "@xyflow/react";
import { useCallback, useMemo, type RefObject } from "react";
import type { CanvasViewport } from "../api/types";
import type { CardEdge, CardNode } from "./cardGraph";
import {
  ACTUAL_SIZE_DURATION_MS,
  FIT_DURATION_MS,
  ZOOM_IN_FACTOR,
  ZOOM_OUT_FACTOR,
  ZOOM_STEP_DURATION_MS,
  actualSizeView,
  cardBounds,
  fitViewToBounds,
  usableViewSize,
  zoomStep,
  type ViewSize,
} from "./viewMath";

export interface ViewCommands {
  zoomIn(): void;
  zoomOut(): void;
  actualSize(): void;
  fitAll(): void;
}

function viewSizeOf(element: HTMLElement | null): ViewSize {
  const own = element ? { width: element.clientWidth, height: element.clientHeight } : null;
  return usableViewSize(own, { width: window.innerWidth, height: window.innerHeight });
}

export function useViewCommands(
  canvasElement: RefObject<HTMLElement | null>,
  currentNodes: () => CardNode[],
): ViewCommands {
  const flow = useReactFlow<CardNode, CardEdge>();

  const moveTo = useCallback(
    (view: CanvasViewport | null, duration: number) => {
      if (view) void flow.setViewport(view, { duration });
    },
    [flow],
  );

  return useMemo(() => {
    const step = (factor: number) =>
      moveTo(zoomStep(flow.getViewport(), factor, viewSizeOf(canvasElement.current)), ZOOM_STEP_DURATION_MS);
    return {
      zoomIn: () => step(ZOOM_IN_FACTOR),
      zoomOut: () => step(ZOOM_OUT_FACTOR),
      actualSize: () =>
        moveTo(actualSizeView(flow.getViewport(), viewSizeOf(canvasElement.current)), ACTUAL_SIZE_DURATION_MS),
      fitAll: () => {
        const bounds = cardBounds(currentNodes());
        if (bounds) moveTo(fitViewToBounds(bounds, viewSizeOf(canvasElement.current)), FIT_DURATION_MS);
      },
    };
  }, [flow, moveTo, canvasElement, currentNodes]);
}
