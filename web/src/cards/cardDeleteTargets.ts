// The delete target a card's own remove button queues: the same record, with the same label, as
// the canvas queues for a selected card.

import type { CanvasImageCard, GeneratorCard, ResultCard } from "../api/types";
import { deleteTargetOf } from "../canvas/deleteTargets";
import type { DeleteTarget } from "../store/studioState";

const kAnywhere = { x: 0, y: 0 };

export function resultCardDeleteTarget(card: ResultCard): DeleteTarget {
  return deleteTargetOf({ id: card.id, type: "resultCard", position: kAnywhere, data: { card } });
}

export function imageCardDeleteTarget(card: CanvasImageCard): DeleteTarget {
  return deleteTargetOf({ id: card.id, type: "imageCard", position: kAnywhere, data: { card } });
}

// A generator card is named by its live main title, which may run ahead of the stored one.
export function generatorCardDeleteTarget(card: GeneratorCard, liveMainTitle: string): DeleteTarget {
  const named = { ...card, params: { ...card.params, mainTitle: liveMainTitle } };
  return deleteTargetOf({ id: card.id, type: "generatorCard", position: kAnywhere, data: { card: named } });
}
