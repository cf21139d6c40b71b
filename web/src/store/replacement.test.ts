// Subscribers compare what they select by identity, so no action may change a list or record in
// place: every earlier state must read exactly as it did, and frozen state must never be written.

import { describe, expect, it } from "vitest";
import type { StudioStore } from "./createStudioStore";
import type { StudioFields, StudioState } from "./studioState";
import { setUpStore } from "./testing/storeHarness";
import {
  makeGeneratorCard,
  makeHistoryCover,
  makeImageCard,
  makeParams,
  makeResultCard,
  makeSnapshot,
  makeSummary,
} from "./testing/studioFixtures";

function fieldsOf(state: StudioState): Partial<StudioFields> {
  return Object.fromEntries(Object.entries(state).filter(([, value]) => typeof value !== "function"));
}

function deepFreeze<T>(value: T): T {
  if (value !== null && typeof value === "object" && !Object.isFrozen(value)) {
    Object.freeze(value);
    for (const member of Object.values(value)) deepFreeze(member);
  }
  return value;
}

interface Published {
  state: StudioState;
  copy: Partial<StudioFields>;
}

// Every state the store passes through is copied and frozen as soon as it is published.
function freezeEveryState(store: StudioStore): Published[] {
  const record = (state: StudioState) => ({ copy: structuredClone(fieldsOf(state)), state: deepFreeze(state) });
  const seen = [record(store.getState())];
  store.subscribe((state) => seen.push(record(state)));
  return seen;
}

describe("state is replaced, never changed in place", () => {
  it("leaves every earlier state as it was through a run of actions", async () => {
    const { client, store } = setUpStore(
      makeSnapshot("proj_a", {
        generatorCards: [makeGeneratorCard("gen_1"), makeGeneratorCard("gen_2")],
        resultCards: [
          makeResultCard("res_1", { generatorCardId: "gen_1", historyCoverId: "hist_1", localFilePath: "/c/1.png" }),
          makeResultCard("res_2", { generatorCardId: "gen_2" }),
        ],
        imageCards: [makeImageCard("img_1")],
      }),
    );
    store.setState({ historyCovers: [makeHistoryCover("hist_1")] });
    const seen = freezeEveryState(store);

    client.saveCanvasLayout.mockResolvedValue(undefined);
    client.updateGeneratorCard.mockResolvedValue(makeGeneratorCard("gen_1"));
    client.deleteResultCard.mockResolvedValue(undefined);
    client.deleteGeneratorCard.mockResolvedValue(undefined);
    client.createCanvasImageCardFromFile.mockResolvedValue(makeImageCard("img_2"));
    client.deleteHistoryCover.mockResolvedValue(["res_1"]);
    client.renameProject.mockResolvedValue(makeSummary("proj_a", { name: "改名" }));
    client.listHistoryCovers.mockResolvedValue([]);

    const actions = store.getState();
    actions.applyNodePositions("proj_a", [{ id: "res_1", nodeKind: "result", posX: 5, posY: 5 }]);
    await actions.persistLayout("proj_a", { x: 1, y: 2, zoom: 1 }, [{ id: "gen_1", nodeKind: "generator", posX: 9, posY: 9 }]);
    await actions.saveGeneratorCard("gen_1", "viral_cover_recreate_v1", makeParams({ aspectRatios: ["16:9"] }), true);
    const succeeded = { generatorCardId: "gen_1", revision: 2, status: "succeeded", historyCoverId: "hist_1", localFilePath: "/c/1.png" };
    actions.applyIncomingResultCardUpdate(makeResultCard("res_1", succeeded));
    actions.applyIncomingResultCardUpdate(makeResultCard("res_3", { generatorCardId: "gen_1" }));
    await actions.permanentlyDeleteHistoryCover("hist_1");
    await actions.removeResultCard("res_2");
    await actions.removeGeneratorCard("gen_2");
    await actions.addImageCardsFromFiles([new File(["x"], "x.png")], { x: 0, y: 0 });
    await actions.renameProject("proj_a", "改名");
    actions.requestDeleteCards([{ id: "gen_1", kind: "generator", label: "a" }]);
    actions.setRailTab("history");
    actions.pushToast("info", "完成");
    await Promise.resolve();

    // A write into frozen state would have failed an action and shown up as an error toast.
    expect(store.getState().toasts.filter((toast) => toast.kind === "error")).toEqual([]);
    expect(seen.length).toBeGreaterThan(10);
    for (const { state, copy } of seen) expect(fieldsOf(state)).toEqual(copy);
  });
});
