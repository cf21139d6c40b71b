import { describe, expect, it } from "vitest";
import { hasId } from "./idSets";
import { deferred } from "./testing/fakeStudioClient";
import { setUpStore, toastLines } from "./testing/storeHarness";
import { makeGeneratorCard, makeImageCard, makeResultCard, makeSnapshot } from "./testing/studioFixtures";

function canvas() {
  return makeSnapshot("proj_a", {
    generatorCards: [makeGeneratorCard("gen_1"), makeGeneratorCard("gen_2")],
    resultCards: [
      makeResultCard("res_1", { generatorCardId: "gen_1" }),
      makeResultCard("res_2", { generatorCardId: "gen_2" }),
      makeResultCard("res_3", { generatorCardId: "gen_1" }),
    ],
    imageCards: [makeImageCard("img_1"), makeImageCard("img_2")],
  });
}

const ids = (cards: { id: string }[] | undefined) => cards?.map((card) => card.id);

describe("removing a generator card", () => {
  it("marks it before the call, then drops it with its result cards and refreshes the counts", async () => {
    const { client, store } = setUpStore(canvas());
    const reply = deferred<void>();
    client.deleteGeneratorCard.mockReturnValue(reply.promise);
    const removing = store.getState().removeGeneratorCard("gen_1");
    expect(hasId(store.getState().deletedGeneratorCardIds, "gen_1")).toBe(true);

    // A late update of one of its result cards cannot bring the card back meanwhile.
    store.getState().applyIncomingResultCardUpdate(makeResultCard("res_1", { generatorCardId: "gen_1", revision: 9 }));
    expect(store.getState().activeProject?.resultCards[0].revision).toBe(1);

    reply.resolve();
    await removing;
    const open = store.getState().activeProject;
    expect(ids(open?.generatorCards)).toEqual(["gen_2"]);
    expect(ids(open?.resultCards)).toEqual(["res_2"]);
    expect(store.getState().projects[0]).toMatchObject({ generatorCount: 1, resultCount: 1 });
    expect(hasId(store.getState().deletedGeneratorCardIds, "gen_1")).toBe(true);
    expect(toastLines(store)).toEqual([]);
  });

  it("takes the mark back and keeps the card when the backend refuses", async () => {
    const { client, store } = setUpStore(canvas());
    client.deleteGeneratorCard.mockRejectedValue({ code: "NOT_FOUND", message: "未找到该生成器卡" });
    await store.getState().removeGeneratorCard("gen_1");
    expect(hasId(store.getState().deletedGeneratorCardIds, "gen_1")).toBe(false);
    expect(ids(store.getState().activeProject?.resultCards)).toEqual(["res_1", "res_2", "res_3"]);
    expect(toastLines(store)).toEqual(["error:未找到该生成器卡"]);
  });
});

describe("removing a result card", () => {
  it("marks it, drops it and says where the image stays", async () => {
    const { client, store } = setUpStore(canvas());
    client.deleteResultCard.mockResolvedValue(undefined);
    await store.getState().removeResultCard("res_3");
    expect(client.deleteResultCard).toHaveBeenCalledWith("res_3");
    expect(hasId(store.getState().deletedResultCardIds, "res_3")).toBe(true);
    expect(ids(store.getState().activeProject?.resultCards)).toEqual(["res_1", "res_2"]);
    expect(store.getState().projects[0].resultCount).toBe(2);
    expect(toastLines(store)).toEqual(["info:已从当前画布移除结果卡（原图仍保留在历史成片库）"]);
  });

  it("takes the mark back when refused", async () => {
    const { client, store } = setUpStore(canvas());
    client.deleteResultCard.mockRejectedValue({ code: "STORAGE_ERROR", message: "存储错误：数据库已锁定" });
    await store.getState().removeResultCard("res_3");
    expect(hasId(store.getState().deletedResultCardIds, "res_3")).toBe(false);
    expect(ids(store.getState().activeProject?.resultCards)).toEqual(["res_1", "res_2", "res_3"]);
    expect(toastLines(store)).toEqual(["error:存储错误：数据库已锁定"]);
  });
});

describe("removing an image card", () => {
  it("drops it on success without a mark or a toast, and keeps it on a refusal", async () => {
    const { client, store } = setUpStore(canvas());
    client.deleteCanvasImageCard.mockResolvedValueOnce(undefined);
    await store.getState().removeImageCard("img_1");
    expect(ids(store.getState().activeProject?.imageCards)).toEqual(["img_2"]);
    expect(toastLines(store)).toEqual([]);
    client.deleteCanvasImageCard.mockRejectedValueOnce({ code: "NOT_FOUND", message: "未找到该图片卡" });
    await store.getState().removeImageCard("img_2");
    expect(ids(store.getState().activeProject?.imageCards)).toEqual(["img_2"]);
    expect(toastLines(store)).toEqual(["error:未找到该图片卡"]);
  });
});
