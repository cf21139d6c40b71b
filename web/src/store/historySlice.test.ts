import { describe, expect, it } from "vitest";
import { setUpStore, toastLines } from "./testing/storeHarness";
import { makeHistoryCover, makeResultCard, makeSnapshot } from "./testing/studioFixtures";

describe("history gallery", () => {
  it("sends absent filters as null and shows the reply", async () => {
    const { client, store } = setUpStore();
    const covers = [makeHistoryCover("hist_1")];
    client.listHistoryCovers.mockResolvedValue(covers);
    await store.getState().loadHistoryGallery("9:16");
    expect(client.listHistoryCovers).toHaveBeenCalledWith("9:16", null, null);
    expect(store.getState().historyCovers).toBe(covers);
    await store.getState().loadHistoryGallery(undefined, "proj_a", "新品");
    expect(client.listHistoryCovers).toHaveBeenLastCalledWith(null, "proj_a", "新品");
  });

  it("keeps the gallery when the list is refused", async () => {
    const { client, store } = setUpStore();
    store.setState({ historyCovers: [makeHistoryCover("hist_1")] });
    client.listHistoryCovers.mockRejectedValue({ code: "STORAGE_ERROR", message: "存储错误：无法读取" });
    await store.getState().loadHistoryGallery();
    expect(store.getState().historyCovers.map((cover) => cover.id)).toEqual(["hist_1"]);
    expect(toastLines(store)).toEqual(["error:存储错误：无法读取"]);
  });

  it("clears the file of every card the backend names and of every card that points at the cover", async () => {
    const snapshot = makeSnapshot("proj_a", {
      resultCards: [
        makeResultCard("res_named", { historyCoverId: "hist_other", localFilePath: "/data/covers/x.png" }),
        makeResultCard("res_points", { historyCoverId: "hist_1", localFilePath: "/data/covers/hist_1.png" }),
        makeResultCard("res_kept", { historyCoverId: "hist_2", localFilePath: "/data/covers/hist_2.png" }),
      ],
    });
    const { client, store } = setUpStore(snapshot);
    store.setState({ historyCovers: [makeHistoryCover("hist_2"), makeHistoryCover("hist_1")] });
    client.deleteHistoryCover.mockResolvedValue(["res_named"]);
    await store.getState().permanentlyDeleteHistoryCover("hist_1");
    expect(client.deleteHistoryCover).toHaveBeenCalledWith("hist_1");
    expect(store.getState().historyCovers.map((cover) => cover.id)).toEqual(["hist_2"]);
    const files = store.getState().activeProject?.resultCards.map((card) => card.localFilePath);
    expect(files).toEqual([null, null, "/data/covers/hist_2.png"]);
    expect(store.getState().activeProject?.resultCards[2]).toBe(snapshot.resultCards[2]);
    expect(toastLines(store)).toEqual(["info:已从历史成片库及本机磁盘彻底清理该图片"]);
  });

  it("removes the cover without an open project, and keeps everything when refused", async () => {
    const { client, store } = setUpStore();
    store.setState({ historyCovers: [makeHistoryCover("hist_1")] });
    client.deleteHistoryCover.mockRejectedValueOnce({ code: "NOT_FOUND", message: "未找到该历史成片" });
    await store.getState().permanentlyDeleteHistoryCover("hist_1");
    expect(store.getState().historyCovers).toHaveLength(1);
    client.deleteHistoryCover.mockResolvedValueOnce([]);
    await store.getState().permanentlyDeleteHistoryCover("hist_1");
    expect(store.getState().historyCovers).toEqual([]);
    expect(toastLines(store)).toEqual(["error:未找到该历史成片", "info:已从历史成片库及本机磁盘彻底清理该图片"]);
  });
});
