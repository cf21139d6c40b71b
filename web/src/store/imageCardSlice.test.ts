import { describe, expect, it } from "vitest";
import { setUpStore, toastLines } from "./testing/storeHarness";
import { makeImageCard, makeSnapshot } from "./testing/studioFixtures";

const png = (name: string) => new File([new Uint8Array([137, 80, 78, 71])], name, { type: "image/png" });

describe("image cards from files", () => {
  it("spaces the files 312 apart and goes on after a failing file", async () => {
    const { client, store } = setUpStore(makeSnapshot("proj_a"));
    client.createCanvasImageCardFromFile
      .mockResolvedValueOnce(makeImageCard("img_a", { title: "a" }))
      .mockRejectedValueOnce({ code: "VALIDATION_ERROR", message: "图片尺寸过小" })
      .mockResolvedValueOnce(makeImageCard("img_c", { title: "c" }));
    const files = [png("a.png"), png("b.png"), png("c.png")];
    await expect(store.getState().addImageCardsFromFiles(files, { x: 100, y: 200 })).resolves.toBe(true);
    expect(client.createCanvasImageCardFromFile.mock.calls).toEqual([
      ["proj_a", files[0], 100, 200],
      ["proj_a", files[1], 412, 200],
      ["proj_a", files[2], 724, 200],
    ]);
    expect(store.getState().activeProject?.imageCards.map((card) => card.id)).toEqual(["img_a", "img_c"]);
    expect(toastLines(store)).toEqual(["error:图片尺寸过小", "success:已将 2 张图片放入无限画布"]);
  });

  it("leaves placement to the backend without a position and names a single card", async () => {
    const { client, store } = setUpStore(makeSnapshot("proj_a"));
    client.createCanvasImageCardFromFile.mockResolvedValue(makeImageCard("img_a", { title: "海报" }));
    await store.getState().addImageCardsFromFiles([png("海报.png")]);
    expect(client.createCanvasImageCardFromFile.mock.calls[0].slice(2)).toEqual([null, null]);
    expect(toastLines(store)).toEqual(["success:已将图片「海报」放入无限画布"]);
  });

  it("answers false without a project, without files, and when no card was made", async () => {
    const { client, store } = setUpStore();
    await expect(store.getState().addImageCardsFromFiles([png("a.png")])).resolves.toBe(false);
    store.setState({ activeProject: makeSnapshot("proj_a") });
    await expect(store.getState().addImageCardsFromFiles([])).resolves.toBe(false);
    expect(client.createCanvasImageCardFromFile).not.toHaveBeenCalled();
    client.createCanvasImageCardFromFile.mockRejectedValue({ code: "VALIDATION_ERROR", message: "无法识别的图片" });
    await expect(store.getState().addImageCardsFromFiles([png("a.png")])).resolves.toBe(false);
    expect(toastLines(store)).toEqual(["error:无法识别的图片"]);
  });
});

describe("image cards from dropped paths", () => {
  it("appends what the backend made, at the given position", async () => {
    const { client, store } = setUpStore(makeSnapshot("proj_a"));
    client.createCanvasImageCardsFromPaths.mockResolvedValue([makeImageCard("img_a", { title: "a" })]);
    await expect(store.getState().addImageCardsFromPaths(["/home/u/a.png"], { x: 5, y: 6 })).resolves.toBe(true);
    expect(client.createCanvasImageCardsFromPaths).toHaveBeenCalledWith("proj_a", ["/home/u/a.png"], 5, 6);
    expect(store.getState().activeProject?.imageCards.map((card) => card.id)).toEqual(["img_a"]);
    expect(toastLines(store)).toEqual(["success:已将图片「a」放入无限画布"]);
  });

  it("answers false for an empty list, an empty reply and a refusal", async () => {
    const { client, store } = setUpStore(makeSnapshot("proj_a"));
    await expect(store.getState().addImageCardsFromPaths([])).resolves.toBe(false);
    client.createCanvasImageCardsFromPaths.mockResolvedValueOnce([]);
    await expect(store.getState().addImageCardsFromPaths(["/a.png"])).resolves.toBe(false);
    expect(client.createCanvasImageCardsFromPaths).toHaveBeenLastCalledWith("proj_a", ["/a.png"], null, null);
    client.createCanvasImageCardsFromPaths.mockRejectedValueOnce({ code: "VALIDATION_ERROR", message: "该文件不是拖入的图片" });
    await expect(store.getState().addImageCardsFromPaths(["/a.png", "/b.png"])).resolves.toBe(false);
    expect(store.getState().activeProject?.imageCards).toEqual([]);
    expect(toastLines(store)).toEqual(["error:该文件不是拖入的图片"]);
  });
});
