// The store's small records, shaped for the canvas suites: a result card names its generator card
// up front, and a generator card takes its params' changes apart from the card's.

import type { CanvasImageCard, CanvasProjectSnapshot, GeneratorCard, GeneratorCardParams, ResultCard } from "../../api/types";
import { makeGeneratorCard, makeImageCard, makeParams, makeResultCard, makeSnapshot } from "../../store/testing/studioFixtures";

export function generatorCard(id: string, changes: Partial<GeneratorCard> = {}, params: Partial<GeneratorCardParams> = {}): GeneratorCard {
  return makeGeneratorCard(id, { ...changes, params: makeParams(params) });
}

export function resultCard(id: string, generatorCardId: string, changes: Partial<ResultCard> = {}): ResultCard {
  return makeResultCard(id, { generatorCardId, ...changes });
}

export function imageCard(id: string, changes: Partial<CanvasImageCard> = {}): CanvasImageCard {
  return makeImageCard(id, changes);
}

export function snapshotOf(cards: Pick<Partial<CanvasProjectSnapshot>, "generatorCards" | "resultCards" | "imageCards">): CanvasProjectSnapshot {
  return makeSnapshot("proj_a", cards);
}
