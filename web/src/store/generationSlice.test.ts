import { describe, expect, it } from "vitest";
import type { DispatchBatchResponse, GenerationBatch, ResultCard } from "../api/types";
import { hasId } from "./idSets";
import { deferred } from "./testing/fakeStudioClient";
import { setUpStore, toastLines } from "./testing/storeHarness";
import { makeGeneratorCard, makeParams, makeResultCard, makeSnapshot } from "./testing/studioFixtures";

function makeBatch(id: string): GenerationBatch {
  return {
    id,
    projectId: "proj_a",
    generatorCardId: "gen_1",
    workflowId: "cover_retitle_rebg_v1",
    requiresPersona: false,
    batchIndex: 2,
    qualityTier: "2K",
    boundModel: "gpt-image-2-6/sunburst-image-to-image",
    resolution: "2K",
    promptSnapshot: "",
    paramsSnapshot: makeParams(),
    createdAt: 1_764_000_100,
  };
}

function dispatchable() {
  const setup = setUpStore(
    makeSnapshot("proj_a", {
      generatorCards: [makeGeneratorCard("gen_1")],
      resultCards: [makeResultCard("res_old", { batchId: "batch_1" })],
    }),
  );
  setup.store.setState({ apiKey: { configured: true, maskedKey: "sk-a••••1234" } });
  return setup;
}

const sent = makeParams({ aspectRatios: ["3:4", "9:16"], qualityTier: "2K", mainTitle: "双十一爆款" });

function replyFor(cards: ResultCard[]): DispatchBatchResponse {
  return { batch: makeBatch("batch_2"), resultCards: cards };
}

const newCards = [
  makeResultCard("res_a", { batchId: "batch_2", aspectRatio: "3:4" }),
  makeResultCard("res_b", { batchId: "batch_2", aspectRatio: "9:16" }),
];

describe("dispatching a batch", () => {
  it("sends the card's batch, merges the reply, remembers the ratios and says how many went out", async () => {
    const { client, store } = dispatchable();
    client.dispatchBatch.mockResolvedValue(replyFor(newCards));
    await store.getState().triggerBatchGeneration("gen_1", "cover_retitle_rebg_v1", sent);
    expect(client.dispatchBatch).toHaveBeenCalledWith("gen_1", "cover_retitle_rebg_v1", sent);
    const state = store.getState();
    const open = state.activeProject;
    expect(open?.generatorCards[0]).toMatchObject({ workflowId: "cover_retitle_rebg_v1", params: sent });
    expect(open?.batches.map((batch) => batch.id)).toEqual(["batch_2"]);
    expect(open?.resultCards.map((card) => card.id)).toEqual(["res_old", "res_a", "res_b"]);
    expect(state.projects[0].resultCount).toBe(3);
    expect(state.settings).toMatchObject({ preferredRatios: ["3:4", "9:16"], hasCustomizedRatios: true });
    expect(hasId(state.submittingCardIds, "gen_1")).toBe(false);
    expect(toastLines(store)).toEqual(["info:已并发提交 2 个尺寸生图任务（2K）"]);
  });

  it("ignores a second dispatch of the card while the first is in flight", async () => {
    const { client, store } = dispatchable();
    const reply = deferred<DispatchBatchResponse>();
    client.dispatchBatch.mockReturnValue(reply.promise);
    const first = store.getState().triggerBatchGeneration("gen_1", "viral_cover_recreate_v1", sent);
    expect(hasId(store.getState().submittingCardIds, "gen_1")).toBe(true);
    await store.getState().triggerBatchGeneration("gen_1", "viral_cover_recreate_v1", sent);
    expect(client.dispatchBatch).toHaveBeenCalledOnce();
    reply.resolve(replyFor(newCards));
    await first;
    expect(toastLines(store)).toHaveLength(1);
  });

  it("opens the key dialog without calling the backend when no key is configured", async () => {
    const { client, store } = dispatchable();
    store.setState({ apiKey: { configured: false, maskedKey: null } });
    await store.getState().triggerBatchGeneration("gen_1", "viral_cover_recreate_v1", sent);
    expect(client.dispatchBatch).not.toHaveBeenCalled();
    expect(store.getState().kieKeyModalOpen).toBe(true);
    expect(toastLines(store)).toEqual([]);
  });

  it("does nothing without an open project", async () => {
    const { client, store } = setUpStore();
    store.setState({ apiKey: { configured: true, maskedKey: "sk-a••••1234" } });
    await store.getState().triggerBatchGeneration("gen_1", "viral_cover_recreate_v1", sent);
    expect(client.dispatchBatch).not.toHaveBeenCalled();
  });

  const refusals: Array<[string, { code: string; message: string }, boolean]> = [
    ["a missing key opens the key dialog", { code: "API_KEY_MISSING", message: "请先配置 Kie.ai API Key" }, true],
    ["too few credits only says so", { code: "INSUFFICIENT_CREDITS", message: "Kie.ai 账户积分不足" }, false],
    ["a validation refusal only says so", { code: "VALIDATION_ERROR", message: "请至少选择一个尺寸" }, false],
  ];

  it.each(refusals)("on a refusal, %s, and the card can be dispatched again", async (_name, refusal, opensDialog) => {
    const { client, store } = dispatchable();
    const before = store.getState().activeProject;
    client.dispatchBatch.mockRejectedValue(refusal);
    await store.getState().triggerBatchGeneration("gen_1", "viral_cover_recreate_v1", sent);
    expect(store.getState().kieKeyModalOpen).toBe(opensDialog);
    expect(toastLines(store)).toEqual([`error:${refusal.message}`]);
    expect(hasId(store.getState().submittingCardIds, "gen_1")).toBe(false);
    expect(store.getState().activeProject).toBe(before);
    expect(store.getState().settings.hasCustomizedRatios).toBe(false);
  });

  it("keeps an edit made while the dispatch ran, and still merges the reply's cards", async () => {
    const { client, store } = dispatchable();
    const reply = deferred<DispatchBatchResponse>();
    client.dispatchBatch.mockReturnValue(reply.promise);
    client.updateGeneratorCard.mockImplementation(async (cardId) => makeGeneratorCard(cardId));
    // The card's button sends a fresh copy of the card's parameters.
    const dispatching = store.getState().triggerBatchGeneration("gen_1", "viral_cover_recreate_v1", { ...sent });
    const edited = makeParams({ mainTitle: "改过的标题", aspectRatios: ["16:9"] });
    await store.getState().saveGeneratorCard("gen_1", "viral_cover_recreate_v1", edited);
    reply.resolve(replyFor(newCards));
    await dispatching;
    const open = store.getState().activeProject;
    expect(open?.generatorCards[0].params).toBe(edited);
    expect(open?.resultCards.map((card) => card.id)).toEqual(["res_old", "res_a", "res_b"]);
  });

  it("lets newer pushed copies of the new cards stand against the reply", async () => {
    const { client, store } = dispatchable();
    const reply = deferred<DispatchBatchResponse>();
    client.dispatchBatch.mockReturnValue(reply.promise);
    const dispatching = store.getState().triggerBatchGeneration("gen_1", "viral_cover_recreate_v1", sent);
    store.getState().applyIncomingResultCardUpdate({ ...newCards[0], revision: 3, status: "generating" });
    reply.resolve(replyFor(newCards));
    await dispatching;
    const cards = store.getState().activeProject?.resultCards ?? [];
    expect(cards.map((card) => [card.id, card.status])).toEqual([
      ["res_old", "queued"],
      ["res_a", "generating"],
      ["res_b", "queued"],
    ]);
  });

  it("remembers the ratios but leaves another project alone when the reply comes after a switch", async () => {
    const { client, store } = dispatchable();
    const reply = deferred<DispatchBatchResponse>();
    client.dispatchBatch.mockReturnValue(reply.promise);
    const dispatching = store.getState().triggerBatchGeneration("gen_1", "viral_cover_recreate_v1", sent);
    const other = makeSnapshot("proj_b");
    store.setState({ activeProject: other });
    reply.resolve(replyFor(newCards));
    await dispatching;
    expect(store.getState().activeProject).toBe(other);
    expect(store.getState().settings.preferredRatios).toEqual(["3:4", "9:16"]);
    expect(toastLines(store)).toEqual(["info:已并发提交 2 个尺寸生图任务（2K）"]);
  });
});

describe("retrying a result card", () => {
  const failed = makeResultCard("res_old", { status: "failed", attemptSeq: 1, revision: 4, aspectRatio: "9:16" });

  function retryable() {
    return setUpStore(makeSnapshot("proj_a", { generatorCards: [makeGeneratorCard("gen_1")], resultCards: [failed] }));
  }

  it("merges the returned card and names its ratio", async () => {
    const { client, store } = retryable();
    client.retryResultCard.mockResolvedValue({ ...failed, status: "queued", attemptSeq: 2, revision: 1 });
    await store.getState().retrySingleResultCard("res_old");
    expect(client.retryResultCard).toHaveBeenCalledWith("res_old");
    expect(store.getState().activeProject?.resultCards[0]).toMatchObject({ status: "queued", attemptSeq: 2 });
    expect(hasId(store.getState().retryingCardIds, "res_old")).toBe(false);
    expect(toastLines(store)).toEqual(["info:正在重试 9:16 尺寸任务…"]);
  });

  it("ignores a second retry while one runs, and shows a refusal", async () => {
    const { client, store } = retryable();
    const reply = deferred<ResultCard>();
    client.retryResultCard.mockReturnValue(reply.promise);
    const first = store.getState().retrySingleResultCard("res_old");
    expect(hasId(store.getState().retryingCardIds, "res_old")).toBe(true);
    await store.getState().retrySingleResultCard("res_old");
    expect(client.retryResultCard).toHaveBeenCalledOnce();
    reply.reject({ code: "UNSUPPORTED", message: "桌面端模式支持真实重试" });
    await first;
    expect(store.getState().activeProject?.resultCards[0]).toBe(failed);
    expect(hasId(store.getState().retryingCardIds, "res_old")).toBe(false);
    expect(toastLines(store)).toEqual(["error:桌面端模式支持真实重试"]);
  });
});
