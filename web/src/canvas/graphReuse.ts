// Keeps the previous object of every node and edge that a rebuild did not change, and the previous
// list when nothing changed at all, so the canvas and the memoised card components skip the cards
// a pushed update did not touch.

import type { CardEdge, CardNode } from "./cardGraph";

// The item with the same id in the previous list: usually at the same place, since a rebuild keeps
// the order; the whole list is indexed only when the order has changed.
export function previousItemFinder<T extends { id: string }>(previous: readonly T[]) {
  let previousById: Map<string, T> | null = null;
  return (item: { id: string }, index: number): T | undefined => {
    const inPlace = previous[index];
    if (inPlace !== undefined && inPlace.id === item.id) return inPlace;
    previousById ??= new Map(previous.map((entry) => [entry.id, entry]));
    return previousById.get(item.id);
  };
}

function reuseList<T extends { id: string }>(previous: T[], built: T[], unchanged: (before: T, after: T) => boolean): T[] {
  const findPrevious = previousItemFinder(previous);
  let changed = previous.length !== built.length;
  const reused = built.map((item, index) => {
    const before = findPrevious(item, index);
    const kept = before && unchanged(before, item) ? before : item;
    if (kept !== previous[index]) changed = true;
    return kept;
  });
  return changed ? reused : previous;
}

function sameNode(before: CardNode, after: CardNode): boolean {
  return (
    before.type === after.type &&
    before.data.card === after.data.card &&
    before.position.x === after.position.x &&
    before.position.y === after.position.y
  );
}

// Edge looks are shared constants, so equal looks are the same objects.
function sameEdge(before: CardEdge, after: CardEdge): boolean {
  return (
    before.source === after.source &&
    before.target === after.target &&
    before.label === after.label &&
    before.animated === after.animated &&
    before.style === after.style &&
    before.labelStyle === after.labelStyle &&
    before.labelBgStyle === after.labelBgStyle
  );
}

export function reuseUnchangedNodes(previousNodes: CardNode[], builtNodes: CardNode[]): CardNode[] {
  return reuseList(previousNodes, builtNodes, sameNode);
}

export function reuseUnchangedEdges(previousEdges: CardEdge[], builtEdges: CardEdge[]): CardEdge[] {
  return reuseList(previousEdges, builtEdges, sameEdge);
}
