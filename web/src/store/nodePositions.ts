import type { CanvasProjectSnapshot, CanvasViewport, NodePositionPatch } from "../api/types";

interface Placed {
  id: string;
  posX: number;
  posY: number;
}

function placeAll<T extends Placed>(cards: T[], byId: ReadonlyMap<string, NodePositionPatch>): T[] {
  let placed: T[] | null = null;
  cards.forEach((card, index) => {
    const patch = byId.get(card.id);
    if (!patch || (patch.posX === card.posX && patch.posY === card.posY)) return;
    placed ??= cards.slice();
    placed[index] = { ...card, posX: patch.posX, posY: patch.posY };
  });
  return placed ?? cards;
}

// The snapshot with the given view (a null view keeps the old one) and every card named in
// `positions` moved there. Cards are matched by id alone, whatever kind the entry names; cards and
// lists that do not move keep their identity.
export function withNodePositions(
  snapshot: CanvasProjectSnapshot,
  viewport: CanvasViewport | null,
  positions: readonly NodePositionPatch[],
): CanvasProjectSnapshot {
  const byId = new Map(positions.map((patch) => [patch.id, patch]));
  const generatorCards = placeAll(snapshot.generatorCards, byId);
  const resultCards = placeAll(snapshot.resultCards, byId);
  const imageCards = placeAll(snapshot.imageCards, byId);
  const unchanged =
    viewport === null &&
    generatorCards === snapshot.generatorCards &&
    resultCards === snapshot.resultCards &&
    imageCards === snapshot.imageCards;
  if (unchanged) return snapshot;
  return { ...snapshot, viewport: viewport ?? snapshot.viewport, generatorCards, resultCards, imageCards };
}
