// A pushed card update applied to an open project of 1,000 result cards; the goal is well under
// 2 ms per update, since updates arrive for every job's progress.

import { bench, describe } from "vitest";
import { setUpStore } from "./testing/storeHarness";
import { makeGeneratorCard, makeResultCard, makeSnapshot, makeSummary } from "./testing/studioFixtures";

const CARD_COUNT = 1000;

function storeWithCards() {
  const generatorCards = Array.from({ length: 100 }, (_, index) => makeGeneratorCard(`gen_${index}`));
  const resultCards = Array.from({ length: CARD_COUNT }, (_, index) =>
    makeResultCard(`res_${index}`, { generatorCardId: `gen_${index % 100}`, revision: 1, status: "generating" }),
  );
  const { store } = setUpStore(makeSnapshot("proj_a", { generatorCards, resultCards }));
  store.setState((state) => ({ projects: [...state.projects, ...Array.from({ length: 20 }, (_, i) => makeSummary(`proj_${i}`))] }));
  return store;
}

describe("pushed result-card update on 1,000 cards", () => {
  const store = storeWithCards();
  let revision = 1;

  bench("update taken (newer revision, card in the middle)", () => {
    revision += 1;
    store
      .getState()
      .applyIncomingResultCardUpdate(makeResultCard("res_500", { generatorCardId: "gen_0", revision, status: "generating" }));
  });

  bench("update not taken (older revision)", () => {
    store.getState().applyIncomingResultCardUpdate(makeResultCard("res_700", { generatorCardId: "gen_0", revision: 0, status: "queued" }));
  });

  bench("update of another project", () => {
    store.getState().applyIncomingResultCardUpdate(makeResultCard("res_x", { projectId: "proj_7" }));
  });
});
