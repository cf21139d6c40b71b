// The canvas's working graph: the card graph built from the open snapshot, merged node by node
// into the canvas's own node list, so that selection, measured sizes and cards under a drag survive
// every pushed update. The graph is rebuilt only when the store installs a new snapshot.

import { applyNodeChanges, type NodeChange } from "@xyflow/react";
import { useCallback, useReducer, useRef } from "react";
import type { CanvasProjectSnapshot } from "../api/types";
import { buildCardGraph, type CardEdge, type CardNode } from "./cardGraph";
import { reuseUnchangedEdges } from "./graphReuse";
import { mergeIntoWorkingNodes } from "./workingNodes";

interface CanvasGraphState {
  snapshot: CanvasProjectSnapshot;
  nodes: CardNode[];
  edges: CardEdge[];
}

type CanvasGraphAction =
  | { type: "snapshot"; snapshot: CanvasProjectSnapshot; dragInProgress: boolean }
  | { type: "changes"; changes: NodeChange<CardNode>[] }
  | { type: "edit"; edit: (nodes: CardNode[]) => CardNode[] };

function graphOf(snapshot: CanvasProjectSnapshot): CanvasGraphState {
  return { snapshot, ...buildCardGraph(snapshot) };
}

export function canvasGraphReducer(state: CanvasGraphState, action: CanvasGraphAction): CanvasGraphState {
  switch (action.type) {
    case "snapshot": {
      if (action.snapshot === state.snapshot) return state;
      const built = buildCardGraph(action.snapshot);
      return {
        snapshot: action.snapshot,
        nodes: mergeIntoWorkingNodes(state.nodes, built.nodes, action.dragInProgress),
        edges: reuseUnchangedEdges(state.edges, built.edges),
      };
    }
    case "changes":
      return { ...state, nodes: applyNodeChanges(action.changes, state.nodes) };
    case "edit": {
      const nodes = action.edit(state.nodes);
      return nodes === state.nodes ? state : { ...state, nodes };
    }
  }
}

export interface CanvasGraph {
  nodes: CardNode[];
  edges: CardEdge[];
  // The working list as it is now, for handlers that run between renders.
  currentNodes(): CardNode[];
  applyChanges(changes: NodeChange<CardNode>[]): void;
  editNodes(edit: (nodes: CardNode[]) => CardNode[]): void;
}

export function useCanvasGraph(snapshot: CanvasProjectSnapshot, dragInProgress: () => boolean): CanvasGraph {
  const [state, dispatch] = useReducer(canvasGraphReducer, snapshot, graphOf);
  // A new snapshot is merged before this render goes on, so a pushed update costs one render.
  if (state.snapshot !== snapshot) dispatch({ type: "snapshot", snapshot, dragInProgress: dragInProgress() });

  const nodesRef = useRef(state.nodes);
  nodesRef.current = state.nodes;
  const currentNodes = useCallback(() => nodesRef.current, []);
  const applyChanges = useCallback((changes: NodeChange<CardNode>[]) => dispatch({ type: "changes", changes }), []);
  const editNodes = useCallback((edit: (nodes: CardNode[]) => CardNode[]) => dispatch({ type: "edit", edit }), []);
  return { nodes: state.nodes, edges: state.edges, currentNodes, applyChanges, editNodes };
}
