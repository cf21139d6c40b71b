import { describe, expect, it } from "vitest";
import { setUpStore } from "./testing/storeHarness";
import { makeResultCard, makeSnapshot, makeSummary } from "./testing/studioFixtures";

function canvas() {
  return makeSnapshot("proj_a", { resultCards: [makeResultCard("res_1", { revision: 3, status: "generating" })] });
}

describe("pushed result-card updates", () => {
  it("merges a newer copy in place and appends a new card with the counts refreshed", () => {
    const { store } = setUpStore(canvas());
    store.setState((state) => ({ projects: [...state.projects, makeSummary("proj_b", { resultCount: 7 })] }));
    const newer = makeResultCard("res_1", { revision: 4, status: "succeeded", localFilePath: "/data/covers/a.png" });
    store.getState().applyIncomingResultCardUpdate(newer);
    store.getState().applyIncomingResultCardUpdate(makeResultCard("res_2"));
    const open = store.getState().activeProject;
    expect(open?.resultCards[0]).toBe(newer);
    expect(open?.resultCards.map((card) => card.id)).toEqual(["res_1", "res_2"]);
    expect(store.getState().projects.map((entry) => entry.resultCount)).toEqual([2, 7]);
  });

  const untaken = [
    ["an older revision", makeResultCard("res_1", { revision: 2, status: "succeeded" })],
    ["a card of another project", makeResultCard("res_9", { projectId: "proj_b" })],
  ] as const;

  it.each(untaken)("changes nothing, not even the state object, for %s", (_name, card) => {
    const { store } = setUpStore(canvas());
    const before = store.getState();
    store.getState().applyIncomingResultCardUpdate(card);
    expect(store.getState()).toBe(before);
  });

  it("ignores cards deleted on this page and cards of a deleted generator card", () => {
    const { store } = setUpStore(canvas());
    store.setState({ deletedResultCardIds: { res_1: true }, deletedGeneratorCardIds: { gen_gone: true } });
    const before = store.getState().activeProject;
    store.getState().applyIncomingResultCardUpdate(makeResultCard("res_1", { revision: 9 }));
    store.getState().applyIncomingResultCardUpdate(makeResultCard("res_5", { generatorCardId: "gen_gone" }));
    expect(store.getState().activeProject).toBe(before);
  });

  it("ignores updates while no project is open", () => {
    const { store } = setUpStore();
    const before = store.getState();
    store.getState().applyIncomingResultCardUpdate(makeResultCard("res_1"));
    expect(store.getState()).toBe(before);
  });
});
