import { describe, expect, it, vi } from "vitest";
import type { CanvasProjectSnapshot, CanvasProjectSummary } from "../api/types";
import { deferred } from "./testing/fakeStudioClient";
import { setUpStore, toastLines } from "./testing/storeHarness";
import { makeGeneratorCard, makeResultCard, makeSnapshot, makeSummary } from "./testing/studioFixtures";

const openId = (store: ReturnType<typeof setUpStore>["store"]) => store.getState().activeProject?.project.id;

describe("switching projects", () => {
  it("opens the loaded project and takes its counts into the list", async () => {
    const { client, store } = setUpStore(makeSnapshot("proj_a"));
    store.setState((state) => ({ projects: [...state.projects, makeSummary("proj_b")] }));
    const loaded = makeSnapshot("proj_b", {
      generatorCards: [makeGeneratorCard("gen_1", { projectId: "proj_b" })],
      resultCards: [makeResultCard("res_1", { projectId: "proj_b" })],
    });
    client.loadProject.mockResolvedValue(loaded);
    await store.getState().switchProject("proj_b");
    expect(client.loadProject).toHaveBeenCalledWith("proj_b");
    expect(store.getState().activeProject).toBe(loaded);
    expect(store.getState().projects[1]).toMatchObject({ id: "proj_b", generatorCount: 1, resultCount: 1 });
  });

  it("keeps B open when the replies of switches to A then B arrive B then A", async () => {
    const { client, store } = setUpStore(makeSnapshot("proj_c"));
    const toA = deferred<CanvasProjectSnapshot>();
    const toB = deferred<CanvasProjectSnapshot>();
    client.loadProject.mockReturnValueOnce(toA.promise).mockReturnValueOnce(toB.promise);
    const first = store.getState().switchProject("proj_a");
    const second = store.getState().switchProject("proj_b");
    toB.resolve(makeSnapshot("proj_b"));
    await second;
    toA.resolve(makeSnapshot("proj_a"));
    await first;
    expect(openId(store)).toBe("proj_b");
    expect(toastLines(store)).toEqual([]);
  });

  it("shows the failure of an overtaken load and keeps the open project", async () => {
    const { client, store } = setUpStore(makeSnapshot("proj_c"));
    const toA = deferred<CanvasProjectSnapshot>();
    client.loadProject.mockReturnValueOnce(toA.promise).mockResolvedValueOnce(makeSnapshot("proj_b"));
    const first = store.getState().switchProject("proj_a");
    await store.getState().switchProject("proj_b");
    toA.reject({ code: "NOT_FOUND", message: "未找到该工程" });
    await first;
    expect(openId(store)).toBe("proj_b");
    expect(toastLines(store)).toEqual(["error:未找到该工程"]);
  });
});

describe("creating a project", () => {
  it("opens the created project, lists every project and names it in the toast", async () => {
    const { client, store } = setUpStore(makeSnapshot("proj_a"));
    const created = makeSnapshot("proj_new", { project: makeSummary("proj_new", { name: "双十一主推" }) });
    const listed = [makeSummary("proj_a"), created.project];
    client.createProject.mockResolvedValue(created);
    client.listProjects.mockResolvedValue(listed);
    await store.getState().createNewProject(" 双十一主推 ");
    expect(client.createProject).toHaveBeenCalledWith(" 双十一主推 ");
    expect(store.getState()).toMatchObject({ activeProject: created, projects: listed });
    expect(toastLines(store)).toEqual(["success:已创建画布工程「双十一主推」"]);
  });

  it("only updates the list when a switch overtook it", async () => {
    const { client, store } = setUpStore(makeSnapshot("proj_a"));
    const creation = deferred<CanvasProjectSnapshot>();
    const listed = [makeSummary("proj_a"), makeSummary("proj_b"), makeSummary("proj_new")];
    client.createProject.mockReturnValue(creation.promise);
    client.listProjects.mockResolvedValue(listed);
    client.loadProject.mockResolvedValue(makeSnapshot("proj_b"));
    const creating = store.getState().createNewProject("新工程");
    await store.getState().switchProject("proj_b");
    creation.resolve(makeSnapshot("proj_new"));
    await creating;
    expect(openId(store)).toBe("proj_b");
    expect(store.getState().projects).toBe(listed);
    expect(toastLines(store)).toEqual([]);
  });

  it("shows a failed list call and opens nothing", async () => {
    const { client, store } = setUpStore(makeSnapshot("proj_a"));
    client.createProject.mockResolvedValue(makeSnapshot("proj_new"));
    client.listProjects.mockRejectedValue({ code: "STORAGE_ERROR", message: "存储错误：无法读取工程列表" });
    await store.getState().createNewProject("新工程");
    expect(openId(store)).toBe("proj_a");
    expect(toastLines(store)).toEqual(["error:存储错误：无法读取工程列表"]);
  });
});

describe("deleting a project", () => {
  const removedToast = "info:已移除画布工程（历史成片库原图已安全保留）";

  it("keeps the open project and refreshes the list when another one goes", async () => {
    const { client, store } = setUpStore(makeSnapshot("proj_a"));
    const open = store.getState().activeProject;
    const remaining = [makeSummary("proj_a")];
    client.deleteProject.mockResolvedValue(remaining);
    await store.getState().deleteProject("proj_b");
    expect(client.deleteProject).toHaveBeenCalledWith("proj_b");
    expect(client.loadProject).not.toHaveBeenCalled();
    expect(store.getState()).toMatchObject({ activeProject: open, projects: remaining });
    expect(toastLines(store)).toEqual([removedToast]);
  });

  it("opens the first remaining project when the open one goes", async () => {
    const { client, store } = setUpStore(makeSnapshot("proj_a"));
    const remaining = [makeSummary("proj_c"), makeSummary("proj_b")];
    client.deleteProject.mockResolvedValue(remaining);
    client.loadProject.mockResolvedValue(makeSnapshot("proj_c"));
    await store.getState().deleteProject("proj_a");
    expect(client.loadProject).toHaveBeenCalledWith("proj_c");
    expect(openId(store)).toBe("proj_c");
    expect(store.getState().projects).toBe(remaining);
    expect(toastLines(store)).toEqual([removedToast]);
  });

  it("opens the first remaining project when the open one is no longer listed", async () => {
    const { client, store } = setUpStore(makeSnapshot("proj_a"));
    client.deleteProject.mockResolvedValue([makeSummary("proj_c")]);
    client.loadProject.mockResolvedValue(makeSnapshot("proj_c"));
    await store.getState().deleteProject("proj_b");
    expect(openId(store)).toBe("proj_c");
  });

  it("does not open the first project over a switch made while the open one was deleted", async () => {
    const { client, store } = setUpStore(makeSnapshot("proj_a"));
    const deletion = deferred<CanvasProjectSummary[]>();
    const remaining = [makeSummary("proj_c"), makeSummary("proj_b")];
    client.deleteProject.mockReturnValue(deletion.promise);
    client.loadProject.mockImplementation(async (id) => makeSnapshot(id));
    const deleting = store.getState().deleteProject("proj_a");
    await store.getState().switchProject("proj_b");
    deletion.resolve(remaining);
    await deleting;
    // The switch's project is still listed, so it stays open.
    expect(openId(store)).toBe("proj_b");
    expect(client.loadProject).toHaveBeenCalledTimes(1);
    expect(store.getState().projects).toBe(remaining);
  });

  it("drops its load of the first project when a switch overtakes that load", async () => {
    const { client, store } = setUpStore(makeSnapshot("proj_a"));
    const firstLoad = deferred<CanvasProjectSnapshot>();
    const remaining = [makeSummary("proj_c"), makeSummary("proj_b")];
    client.deleteProject.mockResolvedValue(remaining);
    client.loadProject.mockReturnValueOnce(firstLoad.promise).mockResolvedValueOnce(makeSnapshot("proj_b"));
    const deleting = store.getState().deleteProject("proj_a");
    await vi.waitFor(() => expect(client.loadProject).toHaveBeenCalledWith("proj_c"));
    await store.getState().switchProject("proj_b");
    firstLoad.resolve(makeSnapshot("proj_c"));
    await deleting;
    expect(openId(store)).toBe("proj_b");
    expect(store.getState().projects).toBe(remaining);
    expect(toastLines(store)).toEqual([removedToast]);
  });

  it("overrides a switch that was still loading when the open project was deleted", async () => {
    const { client, store } = setUpStore(makeSnapshot("proj_a"));
    const toB = deferred<CanvasProjectSnapshot>();
    const deletion = deferred<CanvasProjectSummary[]>();
    client.loadProject.mockReturnValueOnce(toB.promise).mockResolvedValueOnce(makeSnapshot("proj_c"));
    client.deleteProject.mockReturnValue(deletion.promise);
    const switching = store.getState().switchProject("proj_b");
    const deleting = store.getState().deleteProject("proj_a");
    toB.resolve(makeSnapshot("proj_b"));
    await switching;
    expect(openId(store)).toBe("proj_a");
    deletion.resolve([makeSummary("proj_c"), makeSummary("proj_b")]);
    await deleting;
    expect(openId(store)).toBe("proj_c");
  });

  it("keeps the list and the open project when the delete or the load is refused", async () => {
    const { client, store } = setUpStore(makeSnapshot("proj_a"));
    const listed = store.getState().projects;
    client.deleteProject.mockRejectedValueOnce({ code: "NOT_FOUND", message: "未找到该工程" });
    await store.getState().deleteProject("proj_a");
    client.deleteProject.mockResolvedValueOnce([makeSummary("proj_c")]);
    client.loadProject.mockRejectedValueOnce({ code: "STORAGE_ERROR", message: "存储错误：无法读取" });
    await store.getState().deleteProject("proj_a");
    expect(openId(store)).toBe("proj_a");
    expect(store.getState().projects).toBe(listed);
    expect(toastLines(store)).toEqual(["error:未找到该工程", "error:存储错误：无法读取"]);
  });
});
