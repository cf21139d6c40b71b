import { describe, expect, it } from "vitest";
import type { HistoryCover } from "../api/types";
import { deferred } from "./testing/fakeStudioClient";
import { setUpStore, toastLines } from "./testing/storeHarness";
import { makeCoverEvent, makeHistoryCover, makeResultCard, makeSnapshot } from "./testing/studioFixtures";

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

  // Replies resolved in the order given; the gallery must show the last request's covers.
  it.each([
    ["the older reply last", [1, 0]],
    ["the newest reply first of three", [2, 0, 1]],
    ["in the order asked", [0, 1, 2]],
  ])("shows the newest request's covers with %s", async (_order, resolveOrder) => {
    const { client, store } = setUpStore();
    const replies = resolveOrder.map(() => deferred<HistoryCover[]>());
    replies.forEach((reply) => client.listHistoryCovers.mockReturnValueOnce(reply.promise));
    const loads = replies.map((_reply, index) => store.getState().loadHistoryGallery(null, null, `搜索${index}`));
    for (const index of resolveOrder) {
      replies[index].resolve([makeHistoryCover(`hist_${index}`)]);
      await loads[index];
    }
    expect(store.getState().historyCovers.map((cover) => cover.id)).toEqual([`hist_${replies.length - 1}`]);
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

describe("pushed history covers", () => {
  const warningCases: Array<[string, string | null, string | null, string[]]> = [
    ["without a warning shows no toast", null, null, []],
    ["shows the event's warning", "自动导出失败：磁盘已满", "封面自带的提示", ["error:自动导出失败：磁盘已满"]],
    ["falls back to the cover's own warning", null, "自动导出失败：目录不存在", ["error:自动导出失败：目录不存在"]],
  ];

  it.each(warningCases)("a new cover %s", (_name, eventWarning, coverWarning, toasts) => {
    const { store } = setUpStore();
    store.setState({ historyCovers: [makeHistoryCover("hist_old")] });
    store.getState().applyIncomingHistoryCoverAdded({
      cover: makeHistoryCover("hist_new", { exportWarning: coverWarning }),
      exportWarning: eventWarning,
      resultCardPresent: false,
    });
    expect(store.getState().historyCovers.map((cover) => cover.id)).toEqual(["hist_new", "hist_old"]);
    expect(toastLines(store)).toEqual(toasts);
  });

  it("lists the same cover once and shows its warning once", () => {
    const { client, store } = setUpStore();
    const event = makeCoverEvent("hist_1", "自动导出失败：磁盘已满");
    store.getState().applyIncomingHistoryCoverAdded(event);
    store.getState().applyIncomingHistoryCoverAdded(event);
    expect(store.getState().historyCovers.map((cover) => cover.id)).toEqual(["hist_1"]);
    expect(toastLines(store)).toEqual(["error:自动导出失败：磁盘已满"]);
    // Away from the history tab nothing is reloaded.
    expect(client.listHistoryCovers).not.toHaveBeenCalled();
  });

  it("reloads the open history drawer with the filters of its last load", async () => {
    const { client, store } = setUpStore();
    client.listHistoryCovers.mockResolvedValue([makeHistoryCover("hist_1")]);
    store.setState({ activeRailTab: "history", drawerOpen: false });
    await store.getState().loadHistoryGallery("9:16", "proj_a", "新品");
    store.getState().applyIncomingHistoryCoverAdded(makeCoverEvent("hist_2"));
    store.getState().applyIncomingHistoryCoverAdded(makeCoverEvent("hist_3"));
    expect(client.listHistoryCovers.mock.calls).toEqual([
      ["9:16", "proj_a", "新品"],
      ["9:16", "proj_a", "新品"],
      ["9:16", "proj_a", "新品"],
    ]);
    // Opening the tab loads without filters, and the next cover follows that load.
    store.setState({ activeRailTab: "templates", drawerOpen: true });
    store.getState().setRailTab("history");
    store.getState().applyIncomingHistoryCoverAdded(makeCoverEvent("hist_4"));
    expect(client.listHistoryCovers.mock.calls.slice(3)).toEqual([
      [null, null, null],
      [null, null, null],
    ]);
  });
});
