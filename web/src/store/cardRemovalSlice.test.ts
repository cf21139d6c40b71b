import { describe, expect, it } from "vitest";
import { hasId } from "./idSets";
import type { DeleteTarget } from "./studioState";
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

describe("what each removal reports", () => {
  const cases: Array<[string, "removeGeneratorCard" | "removeResultCard" | "removeImageCard", string]> = [
    ["a generator card", "removeGeneratorCard", "deleteGeneratorCard"],
    ["a result card", "removeResultCard", "deleteResultCard"],
    ["an image card", "removeImageCard", "deleteCanvasImageCard"],
  ];

  it.each(cases)("%s: true when removed, false when refused", async (_kind, action, command) => {
    const { client, store } = setUpStore(canvas());
    const call = client[command as "deleteGeneratorCard"];
    call.mockResolvedValueOnce(undefined).mockRejectedValueOnce({ code: "NOT_FOUND", message: "未找到" });
    await expect(store.getState()[action]("x_1")).resolves.toBe(true);
    await expect(store.getState()[action]("x_2")).resolves.toBe(false);
  });
});

describe("confirming the deletion of cards", () => {
  const target = (kind: DeleteTarget["kind"], id: string): DeleteTarget => ({ kind, id, label: id });
  const generatorToast = "info:已删除生成器卡（历史成片库中的原图不会受影响）";
  const imageToast = "info:已从画布移除图片卡（不会删除电脑原图文件）";
  const resultToast = "info:已从当前画布移除结果卡（原图仍保留在历史成片库）";

  function confirmable(targets: DeleteTarget[]) {
    const setup = setUpStore(canvas());
    setup.store.setState({ pendingDeleteTargets: targets });
    setup.client.deleteGeneratorCard.mockResolvedValue(undefined);
    setup.client.deleteResultCard.mockResolvedValue(undefined);
    setup.client.deleteCanvasImageCard.mockResolvedValue(undefined);
    return setup;
  }

  it("does nothing without pending targets", async () => {
    const { client, store } = confirmable([]);
    await store.getState().confirmDeleteCards();
    expect(client.deleteGeneratorCard).not.toHaveBeenCalled();
    expect(toastLines(store)).toEqual([]);
  });

  it("removes a generator with its result cards, sends no deletion for them, then the image card", async () => {
    const { client, store } = confirmable([
      target("result", "res_1"),
      target("generator", "gen_1"),
      target("result", "res_3"),
      target("image", "img_1"),
    ]);
    const confirming = store.getState().confirmDeleteCards();
    // The dialog closes as soon as the deletion starts.
    expect(store.getState().pendingDeleteTargets).toEqual([]);
    await confirming;
    expect(client.deleteGeneratorCard).toHaveBeenCalledExactlyOnceWith("gen_1");
    expect(client.deleteResultCard).not.toHaveBeenCalled();
    expect(client.deleteCanvasImageCard).toHaveBeenCalledExactlyOnceWith("img_1");
    const open = store.getState().activeProject;
    expect(ids(open?.generatorCards)).toEqual(["gen_2"]);
    expect(ids(open?.resultCards)).toEqual(["res_2"]);
    expect(ids(open?.imageCards)).toEqual(["img_2"]);
    expect(toastLines(store)).toEqual([generatorToast, imageToast]);
  });

  it("counts several generators and several image cards", async () => {
    const { client, store } = confirmable([
      target("generator", "gen_1"),
      target("generator", "gen_2"),
      target("image", "img_1"),
      target("image", "img_2"),
    ]);
    await store.getState().confirmDeleteCards();
    expect(toastLines(store)).toEqual([
      "info:已删除 2 张生成器卡（历史成片库原图不受影响）",
      "info:已从画布移除 2 张图片卡（不会删除电脑原图文件）",
    ]);
    expect(client.deleteResultCard).not.toHaveBeenCalled();
  });

  it("goes on after a refused removal and counts only the cards that went", async () => {
    const { client, store } = confirmable([
      target("generator", "gen_1"),
      target("generator", "gen_2"),
      target("result", "res_1"),
      target("image", "img_1"),
      target("image", "img_2"),
    ]);
    client.deleteGeneratorCard.mockRejectedValueOnce({ code: "STORAGE_ERROR", message: "存储错误：数据库已锁定" });
    client.deleteCanvasImageCard.mockRejectedValueOnce({ code: "NOT_FOUND", message: "未找到该图片卡" });
    const pushed: string[] = [];
    store.subscribe((state, previous) => {
      const added = state.toasts.filter((toast) => !previous.toasts.includes(toast));
      for (const toast of added) pushed.push(`${toast.kind}:${toast.text}`);
    });
    await store.getState().confirmDeleteCards();
    // gen_1 stayed, so its result card did not go with it and is removed on its own.
    expect(client.deleteResultCard).toHaveBeenCalledExactlyOnceWith("res_1");
    expect(client.deleteCanvasImageCard).toHaveBeenCalledTimes(2);
    expect(pushed).toEqual([
      "error:存储错误：数据库已锁定",
      generatorToast,
      resultToast,
      "error:未找到该图片卡",
      imageToast,
    ]);
    const open = store.getState().activeProject;
    expect(ids(open?.generatorCards)).toEqual(["gen_1"]);
    expect(ids(open?.resultCards)).toEqual(["res_3"]);
    expect(ids(open?.imageCards)).toEqual(["img_1"]);
  });

  it("shows no summary when every removal is refused", async () => {
    const { client, store } = confirmable([target("generator", "gen_1"), target("image", "img_1")]);
    client.deleteGeneratorCard.mockRejectedValue({ code: "NOT_FOUND", message: "未找到该生成器卡" });
    client.deleteCanvasImageCard.mockRejectedValue({ code: "NOT_FOUND", message: "未找到该图片卡" });
    await store.getState().confirmDeleteCards();
    expect(toastLines(store)).toEqual(["error:未找到该生成器卡", "error:未找到该图片卡"]);
  });
});
