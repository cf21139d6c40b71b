import { describe, expect, it } from "vitest";
import type { NodePositionPatch } from "../api/types";
import { deferred } from "./testing/fakeStudioClient";
import { setUpStore, toastLines } from "./testing/storeHarness";
import { makeGeneratorCard, makeImageCard, makeResultCard, makeSnapshot, makeSummary } from "./testing/studioFixtures";

function openCanvas() {
  return makeSnapshot("proj_a", {
    generatorCards: [makeGeneratorCard("gen_1", { posX: 0, posY: 0 })],
    resultCards: [makeResultCard("res_1", { posX: 400, posY: 0 }), makeResultCard("res_2", { posX: 400, posY: 500 })],
    imageCards: [makeImageCard("img_1", { posX: 0, posY: 600 })],
  });
}

function positionOf(snapshot: ReturnType<typeof openCanvas> | null, id: string) {
  const cards = [...(snapshot?.generatorCards ?? []), ...(snapshot?.resultCards ?? []), ...(snapshot?.imageCards ?? [])];
  const card = cards.find((entry) => entry.id === id);
  return card && [card.posX, card.posY];
}

describe("renaming a project", () => {
  it("ignores a blank name", async () => {
    const { client, store } = setUpStore(openCanvas());
    await store.getState().renameProject("proj_a", "   ");
    expect(client.renameProject).not.toHaveBeenCalled();
  });

  it("sends the name as typed and puts the reply in the list and the open project", async () => {
    const { client, store } = setUpStore(openCanvas());
    store.setState((state) => ({ projects: [...state.projects, makeSummary("proj_b")] }));
    const renamed = makeSummary("proj_a", { name: "春季上新", generatorCount: 1, resultCount: 2 });
    client.renameProject.mockResolvedValue(renamed);
    await store.getState().renameProject("proj_a", " 春季上新 ");
    expect(client.renameProject).toHaveBeenCalledWith("proj_a", " 春季上新 ");
    expect(store.getState().projects.map((entry) => entry.name)).toEqual(["春季上新", "工程 proj_b"]);
    expect(store.getState().activeProject?.project).toBe(renamed);
    expect(toastLines(store)).toEqual([]);
  });

  it("leaves the open project alone when another one is renamed", async () => {
    const { client, store } = setUpStore(openCanvas());
    store.setState((state) => ({ projects: [...state.projects, makeSummary("proj_b")] }));
    const open = store.getState().activeProject;
    client.renameProject.mockResolvedValue(makeSummary("proj_b", { name: "归档" }));
    await store.getState().renameProject("proj_b", "归档");
    expect(store.getState().activeProject).toBe(open);
    expect(store.getState().projects[1].name).toBe("归档");
  });
});

describe("auto-arranging", () => {
  it("does nothing without an open project", async () => {
    const { client, store } = setUpStore();
    await store.getState().autoArrangeActiveProject();
    expect(client.autoArrangeProject).not.toHaveBeenCalled();
  });

  it("opens the arranged snapshot", async () => {
    const { client, store } = setUpStore(openCanvas());
    const arranged = makeSnapshot("proj_a", { generatorCards: [makeGeneratorCard("gen_1", { posX: 80, posY: 80 })] });
    client.autoArrangeProject.mockResolvedValue(arranged);
    await store.getState().autoArrangeActiveProject();
    expect(client.autoArrangeProject).toHaveBeenCalledWith("proj_a");
    expect(store.getState().activeProject).toBe(arranged);
    expect(toastLines(store)).toEqual(["success:已自动整理画布节点排版"]);
  });

  it("keeps a reply that arrives after a project switch out of the other project, but still says so", async () => {
    const { client, store } = setUpStore(openCanvas());
    const reply = deferred<ReturnType<typeof openCanvas>>();
    client.autoArrangeProject.mockReturnValue(reply.promise);
    const pending = store.getState().autoArrangeActiveProject();
    const other = makeSnapshot("proj_b");
    store.setState({ activeProject: other });
    reply.resolve(makeSnapshot("proj_a"));
    await pending;
    expect(store.getState().activeProject).toBe(other);
    expect(toastLines(store)).toEqual(["success:已自动整理画布节点排版"]);
  });
});

describe("layout saves", () => {
  const moved: NodePositionPatch[] = [
    { id: "gen_1", nodeKind: "generator", posX: 10, posY: 20 },
    // Matched by id alone, whatever kind the entry names.
    { id: "res_1", nodeKind: "image", posX: 900, posY: 100 },
    { id: "img_1", nodeKind: "result", posX: -50, posY: 700 },
  ];

  it("moves the cards and the view at once, then saves", async () => {
    const { client, store } = setUpStore(openCanvas());
    let localDuringCall: unknown;
    client.saveCanvasLayout.mockImplementation(async () => {
      localDuringCall = positionOf(store.getState().activeProject, "res_1");
    });
    const view = { x: -120, y: 40, zoom: 1.25 };
    await store.getState().persistLayout("proj_a", view, moved);
    expect(client.saveCanvasLayout).toHaveBeenCalledExactlyOnceWith("proj_a", view, moved);
    expect(localDuringCall).toEqual([900, 100]);
    const open = store.getState().activeProject;
    expect(open?.viewport).toEqual(view);
    expect(["gen_1", "res_1", "res_2", "img_1"].map((id) => positionOf(open, id))).toEqual([
      [10, 20],
      [900, 100],
      [400, 500],
      [-50, 700],
    ]);
  });

  it("keeps the old view for a null view and keeps local positions when the save is refused", async () => {
    const { client, store } = setUpStore(openCanvas());
    client.saveCanvasLayout.mockRejectedValue({ code: "VALIDATION_ERROR", message: "卡片坐标必须是有效数字" });
    await store.getState().persistLayout("proj_a", null, moved);
    expect(store.getState().activeProject?.viewport).toEqual({ x: 0, y: 0, zoom: 0.9 });
    expect(positionOf(store.getState().activeProject, "gen_1")).toEqual([10, 20]);
    expect(toastLines(store)).toEqual(["error:卡片坐标必须是有效数字"]);
  });

  it("saves the layout of a project that is not open without touching the open one", async () => {
    const { client, store } = setUpStore(openCanvas());
    client.saveCanvasLayout.mockResolvedValue(undefined);
    const open = store.getState().activeProject;
    await store.getState().persistLayout("proj_b", { x: 1, y: 2, zoom: 1 }, moved);
    expect(client.saveCanvasLayout).toHaveBeenCalledOnce();
    expect(store.getState().activeProject).toBe(open);
  });
});

describe("held positions of moved cards", () => {
  const dragStop: NodePositionPatch[] = [{ id: "res_1", nodeKind: "result", posX: 900, posY: 100 }];
  const pushed = makeResultCard("res_1", { revision: 2, status: "generating", posX: 400, posY: 0 });

  it("keeps a card where it was dropped until the layout save is answered", async () => {
    const { client, store } = setUpStore(openCanvas());
    store.getState().applyNodePositions("proj_a", dragStop);
    expect(client.saveCanvasLayout).not.toHaveBeenCalled();
    expect(positionOf(store.getState().activeProject, "res_1")).toEqual([900, 100]);

    // A push before the save starts, and one while it runs, both keep the dropped position.
    store.getState().applyIncomingResultCardUpdate(pushed);
    expect(store.getState().activeProject?.resultCards[0]).toMatchObject({ revision: 2, posX: 900, posY: 100 });
    const save = deferred<void>();
    client.saveCanvasLayout.mockReturnValue(save.promise);
    const saving = store.getState().persistLayout("proj_a", null, dragStop);
    store.getState().applyIncomingResultCardUpdate({ ...pushed, revision: 3 });
    let card = store.getState().activeProject?.resultCards[0];
    expect(card).toMatchObject({ revision: 3, status: "generating", posX: 900, posY: 100 });

    save.resolve();
    await saving;
    store.getState().applyIncomingResultCardUpdate({ ...pushed, revision: 4, posX: 905, posY: 100 });
    card = store.getState().activeProject?.resultCards[0];
    expect(card).toMatchObject({ revision: 4, posX: 905, posY: 100 });
  });

  it("keeps a newer drop held when an earlier save is answered", async () => {
    const { client, store } = setUpStore(openCanvas());
    const first = deferred<void>();
    client.saveCanvasLayout.mockReturnValueOnce(first.promise);
    const firstSave = store.getState().persistLayout("proj_a", null, dragStop);
    store.getState().applyNodePositions("proj_a", [{ id: "res_1", nodeKind: "result", posX: 1200, posY: 300 }]);
    first.resolve();
    await firstSave;
    store.getState().applyIncomingResultCardUpdate(pushed);
    expect(positionOf(store.getState().activeProject, "res_1")).toEqual([1200, 300]);
  });

  it("drops the holds of a project once another project is open", () => {
    const { store } = setUpStore(openCanvas());
    store.getState().applyNodePositions("proj_a", dragStop);
    // A switch away (its save dropped with it) and back to a freshly loaded copy.
    store.setState({ activeProject: makeSnapshot("proj_b") });
    store.setState({ activeProject: openCanvas() });
    store.getState().applyIncomingResultCardUpdate(pushed);
    expect(positionOf(store.getState().activeProject, "res_1")).toEqual([400, 0]);
  });
});
