// The canvas's own copy of the nodes. A rebuilt graph is merged into it node by node, so that
// selection, measured sizes and cards under a drag survive a pushed update; selection changes go
// to it directly. Every function returns the list it was given when nothing changes.

import type { CardNode } from "./cardGraph";
import { previousItemFinder } from "./graphReuse";

function withWorkingState(working: CardNode, built: CardNode, dragInProgress: boolean): CardNode {
  const held = dragInProgress || working.dragging === true;
  const position = held ? working.position : built.position;
  const unchanged =
    working.type === built.type &&
    working.data.card === built.data.card &&
    working.position.x === position.x &&
    working.position.y === position.y;
  if (unchanged) return working;

  const merged: CardNode = { ...built, position };
  if (working.selected !== undefined) merged.selected = working.selected;
  if (working.dragging !== undefined) merged.dragging = working.dragging;
  if (working.measured !== undefined) merged.measured = working.measured;
  return merged;
}

// New nodes come as built (unselected); nodes no longer built go. An existing node takes the new
// record and position but keeps its selection, drag flag and measured size, and keeps its old
// position while it is dragged or while any card drag is in progress.
export function mergeIntoWorkingNodes(working: CardNode[], built: CardNode[], dragInProgress: boolean): CardNode[] {
  const findWorking = previousItemFinder(working);
  let changed = working.length !== built.length;
  const merged = built.map((node, index) => {
    const current = findWorking(node, index);
    const next = current ? withWorkingState(current, node, dragInProgress) : node;
    if (next !== working[index]) changed = true;
    return next;
  });
  return changed ? merged : working;
}

function withSelection(nodes: CardNode[], selected: boolean): CardNode[] {
  if (nodes.every((node) => (node.selected === true) === selected)) return nodes;
  return nodes.map((node) => ((node.selected === true) === selected ? node : { ...node, selected }));
}

export function selectAllNodes(nodes: CardNode[]): CardNode[] {
  return withSelection(nodes, true);
}

export function clearNodeSelection(nodes: CardNode[]): CardNode[] {
  return withSelection(nodes, false);
}

export function selectedNodes(nodes: readonly CardNode[]): CardNode[] {
  return nodes.filter((node) => node.selected === true);
}
