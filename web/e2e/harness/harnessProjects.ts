// Generated projects for the canvas's browser suites: generator cards in a grid, each with a row of
// result cards to its right, and image cards below; a given number of result cards still running.

import type { CanvasProjectSnapshot, CanvasViewport, ResultCard } from "../../src/api/types";
import {
  makeGeneratorCard,
  makeImageCard,
  makeParams,
  makeResultCard,
  makeSnapshot,
  makeSummary,
} from "../../src/store/testing/studioFixtures";

export interface HarnessProjectSpec {
  projectId: string;
  generators: number;
  resultsPerGenerator?: number;
  // How many result cards (the first ones) are still running.
  running?: number;
  images?: number;
  // Generator cards per row of the grid, and the distance between rows.
  columns?: number;
  rowHeight?: number;
  viewport?: CanvasViewport;
  // Positions of single cards, by id, over the grid's.
  positions?: Record<string, { x: number; y: number }>;
}

const ROW_HEIGHT = 420;
const RESULT_OFFSET_X = 476;
const RESULT_STEP_X = 312;
const IMAGE_STEP_X = 312;

export function harnessProject(spec: HarnessProjectSpec): CanvasProjectSnapshot {
  const resultsEach = spec.resultsPerGenerator ?? 0;
  const columns = spec.columns ?? 4;
  const rowHeight = spec.rowHeight ?? ROW_HEIGHT;
  const blockWidth = RESULT_OFFSET_X + RESULT_STEP_X * resultsEach + 140;
  const at = (id: string, x: number, y: number) => spec.positions?.[id] ?? { x, y };

  const generatorCards = Array.from({ length: spec.generators }, (_, index) => {
    const id = `gen_${index + 1}`;
    const { x, y } = at(id, (index % columns) * blockWidth, Math.floor(index / columns) * rowHeight);
    return makeGeneratorCard(id, {
      projectId: spec.projectId,
      posX: x,
      posY: y,
      params: makeParams({ mainTitle: `封面 ${index + 1}` }),
    });
  });

  let runningLeft = spec.running ?? 0;
  const resultCards: ResultCard[] = [];
  for (const generator of generatorCards) {
    for (let column = 0; column < resultsEach; column += 1) {
      const id = `res_${generator.id.slice(4)}_${column + 1}`;
      const { x, y } = at(id, generator.posX + RESULT_OFFSET_X + RESULT_STEP_X * column, generator.posY);
      const status = runningLeft > 0 ? "generating" : "succeeded";
      if (runningLeft > 0) runningLeft -= 1;
      resultCards.push(
        makeResultCard(id, {
          projectId: spec.projectId,
          generatorCardId: generator.id,
          posX: x,
          posY: y,
          status,
          titleSnapshot: generator.params.mainTitle,
          batchIndex: 1,
          aspectRatio: "3:4",
        }),
      );
    }
  }

  const rows = Math.ceil(spec.generators / columns);
  const imageCards = Array.from({ length: spec.images ?? 0 }, (_, index) => {
    const id = `imgcard_${index + 1}`;
    const { x, y } = at(id, index * IMAGE_STEP_X, rows * rowHeight + 80);
    return makeImageCard(id, { projectId: spec.projectId, posX: x, posY: y, title: `图片 ${index + 1}` });
  });

  const project = makeSummary(spec.projectId, {
    name: `画布 ${spec.projectId}`,
    generatorCount: generatorCards.length,
    resultCount: resultCards.length,
  });
  return makeSnapshot(spec.projectId, {
    project,
    viewport: spec.viewport ?? { x: 40, y: 40, zoom: 0.9 },
    generatorCards,
    resultCards,
    imageCards,
  });
}
