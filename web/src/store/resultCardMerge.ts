// Which copy of a result card the page keeps. Pushed updates, dispatch replies and retry replies
// can arrive in any order; the backend raises the attempt with every retry or resume claim and the
// revision with every stored change, so the newer copy can be told from the data alone.

import type { ResultCard } from "../api/types";
import { hasId, type IdSet } from "./idSets";

export interface NodePoint {
  posX: number;
  posY: number;
}

const STATUS_RANKS: Readonly<Record<string, number>> = {
  queued: 1,
  uploading: 2,
  generating: 3,
  succeeded: 4,
  failed: 4,
};

export function statusRank(status: string): number {
  return Object.hasOwn(STATUS_RANKS, status) ? STATUS_RANKS[status] : 0;
}

function revisionOf(card: ResultCard): number {
  return typeof card.revision === "number" ? card.revision : 0;
}

// True when `incoming` should replace `held` (the card with the same id the page holds).
export function takesIncomingResultCard(held: ResultCard | undefined, incoming: ResultCard): boolean {
  if (!held) return true;
  if (incoming.attemptSeq !== held.attemptSeq) return incoming.attemptSeq > held.attemptSeq;
  const heldRevision = revisionOf(held);
  const incomingRevision = revisionOf(incoming);
  if (heldRevision > 0 && incomingRevision > 0 && heldRevision !== incomingRevision) {
    return incomingRevision > heldRevision;
  }
  const heldRank = statusRank(held.status);
  const incomingRank = statusRank(incoming.status);
  if (heldRank !== incomingRank) return incomingRank > heldRank;
  return incoming.updatedAt >= held.updatedAt;
}

export interface ResultCardMergeGuards {
  deletedResultCardIds: IdSet;
  deletedGeneratorCardIds: IdSet;
  // Positions the user moved cards to whose layout save has not been answered yet: a taken card
  // keeps the held position, so it never jumps back to where the backend last stored it.
  heldPositions?: ReadonlyMap<string, NodePoint>;
}

const LINEAR_SCAN_LIMIT = 8;

function withHeldPosition(card: ResultCard, heldPositions: ReadonlyMap<string, NodePoint> | undefined): ResultCard {
  const point = heldPositions?.get(card.id);
  if (!point || (point.posX === card.posX && point.posY === card.posY)) return card;
  return { ...card, posX: point.posX, posY: point.posY };
}

// Merges incoming cards into the held list: a taken card replaces the held one in its place, a new
// id is added at the end, cards deleted on this page (or whose generator card was) are skipped, and
// no held card is ever removed. The held list itself is returned when nothing was taken.
export function mergeResultCardLists(
  held: ResultCard[],
  incoming: readonly ResultCard[],
  guards: ResultCardMergeGuards,
): ResultCard[] {
  let merged: ResultCard[] | null = null;
  // A pushed update brings one card: a scan is cheaper than indexing the whole list first.
  const indexById =
    incoming.length > LINEAR_SCAN_LIMIT ? new Map(held.map((card, index) => [card.id, index])) : null;
  const indexOf = (list: readonly ResultCard[], id: string): number =>
    indexById ? (indexById.get(id) ?? -1) : list.findIndex((card) => card.id === id);
  for (const card of incoming) {
    if (hasId(guards.deletedResultCardIds, card.id)) continue;
    if (hasId(guards.deletedGeneratorCardIds, card.generatorCardId)) continue;
    const list = merged ?? held;
    const index = indexOf(list, card.id);
    if (!takesIncomingResultCard(index < 0 ? undefined : list[index], card)) continue;
    merged ??= held.slice();
    const taken = withHeldPosition(card, guards.heldPositions);
    if (index < 0) {
      indexById?.set(card.id, merged.length);
      merged.push(taken);
    } else {
      merged[index] = taken;
    }
  }
  return merged ?? held;
}
