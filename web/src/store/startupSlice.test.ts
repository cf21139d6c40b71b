import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { kBuiltinCatalogFailedMessage, type BuiltinCatalog } from "../api/builtinCatalog";
import type { BootstrapPayload, ResultCard } from "../api/types";
import { hasId, withId } from "./idSets";
import { SILENT_UPDATE_CHECK_DELAY_MS } from "./startupSlice";
import { deferred } from "./testing/fakeStudioClient";
import { installEventHub } from "./testing/fakeEventHub";
import { setUpStore, toastLines } from "./testing/storeHarness";
import {
  makeBootstrapPayload,
  makeCoverEvent,
  makeGeneratorCard,
  makeHistoryCover,
  makeResultCard,
  makeSnapshot,
} from "./testing/studioFixtures";

const kWorkflows = [{ workflow_id: "viral_cover_recreate_v1" }, { workflow_id: "cover_retitle_rebg_v1" }];

// A store whose client answers a start-up: the events land in a hub, and the catalog and the
// payload are held until the test releases them.
function startableStore(options: { desktop?: boolean; payload?: BootstrapPayload } = {}) {
  const catalog = deferred<BuiltinCatalog>();
  const loadBuiltinCatalog = vi.fn(() => catalog.promise);
  const { client, store } = setUpStore(undefined, { loadBuiltinCatalog });
  const hub = installEventHub(client);
  const payload = options.payload ?? makeBootstrapPayload();
  const bootstrap = deferred<BootstrapPayload>();
  client.bootstrap.mockReturnValue(bootstrap.promise);
  client.getAppVersion.mockResolvedValue("0.3.0");
  client.isDesktop.mockReturnValue(options.desktop ?? false);
  const release = () => {
    catalog.resolve({ workflows: kWorkflows });
    bootstrap.resolve(payload);
  };
  return { client, store, hub, payload, loadBuiltinCatalog, catalog, bootstrap, release };
}

beforeEach(() => {
  document.documentElement.removeAttribute("data-theme");
});

afterEach(() => {
  vi.useRealTimers();
});

describe("a start-up run", () => {
  it("subscribes first, then loads the catalog and the payload, and publishes them in one set", async () => {
    const { client, store, payload, loadBuiltinCatalog, release } = startableStore();
    const calls: string[] = [];
    client.onResultCardUpdated.mockImplementationOnce(async () => (calls.push("cards"), async () => undefined));
    client.onHistoryCoverAdded.mockImplementationOnce(async () => (calls.push("covers"), async () => undefined));
    loadBuiltinCatalog.mockImplementationOnce(() => {
      calls.push("catalog");
      return Promise.resolve({ workflows: kWorkflows });
    });
    client.bootstrap.mockImplementationOnce(() => (calls.push("bootstrap"), Promise.resolve(payload)));
    // Left alone by the start-up: the gallery, the balance, in-flight marks and the frame.
    const kept = {
      historyCovers: [makeHistoryCover("hist_old")],
      credits: 42,
      submittingCardIds: withId({}, "gen_busy"),
      activeRailTab: "logos" as const,
      deletedResultCardIds: withId({}, "res_gone"),
      deletedGeneratorCardIds: withId({}, "gen_gone"),
      notifiedHistoryCoverIds: withId({}, "hist_seen"),
    };
    store.setState(kept);
    let publications = 0;
    store.subscribe((state, previous) => {
      if (state.ready && !previous.ready) publications += 1;
      if (state.ready) expect(state.activeProject).not.toBeNull();
    });

    const run = store.getState().initStudio();
    release();
    await run;

    expect(calls).toEqual(["cards", "covers", "catalog", "bootstrap"]);
    expect(publications).toBe(1);
    const state = store.getState();
    expect(state).toMatchObject({
      ready: true,
      initError: null,
      workflows: kWorkflows,
      templateGroups: payload.templateLibrary.groups,
      templates: payload.templateLibrary.templates,
      productLogos: payload.productLogos,
      apiKey: payload.apiKey,
      settings: payload.settings,
      personas: payload.personas,
      activeProject: payload.activeProject,
      appVersion: "0.3.0",
      historyCovers: kept.historyCovers,
      credits: 42,
      submittingCardIds: kept.submittingCardIds,
      activeRailTab: "logos",
      deletedResultCardIds: {},
      deletedGeneratorCardIds: {},
      notifiedHistoryCoverIds: {},
    });
    expect(document.documentElement.getAttribute("data-theme")).toBe("dark");
    expect(toastLines(store)).toEqual([]);
  });

  it("lists the open project with the counts of its snapshot", async () => {
    const activeProject = makeSnapshot("proj_a", {
      generatorCards: [makeGeneratorCard("gen_1")],
      resultCards: [makeResultCard("res_1"), makeResultCard("res_2")],
    });
    const payload = makeBootstrapPayload({ activeProject });
    payload.projects[0] = { ...payload.projects[0], generatorCount: 0, resultCount: 0 };
    const { store, release } = startableStore({ payload });
    const run = store.getState().initStudio();
    release();
    await run;
    expect(store.getState().projects.map((entry) => [entry.id, entry.generatorCount, entry.resultCount])).toEqual([
      ["proj_a", 1, 2],
      ["proj_b", 0, 0],
    ]);
  });
});

describe("events pushed while the run loads", () => {
  const held = makeResultCard("res_1", { revision: 5, status: "generating" });
  const opening = () =>
    makeBootstrapPayload({ activeProject: makeSnapshot("proj_a", { resultCards: [held] }) });

  const cases: Array<[string, ResultCard[], Array<[string, string, number]>]> = [
    [
      "a newer copy of a card of the opening project is merged into the snapshot",
      [makeResultCard("res_1", { revision: 6, status: "succeeded" })],
      [["res_1", "succeeded", 6]],
    ],
    [
      "a copy with a lower revision than the snapshot's is ignored",
      [makeResultCard("res_1", { revision: 4, status: "succeeded" })],
      [["res_1", "generating", 5]],
    ],
    [
      "a card of another project is dropped",
      [makeResultCard("res_other", { projectId: "proj_b", revision: 1 })],
      [["res_1", "generating", 5]],
    ],
    [
      "new cards are added in arrival order and later copies win",
      [
        makeResultCard("res_2", { revision: 1, status: "queued" }),
        makeResultCard("res_3", { revision: 1, status: "queued" }),
        makeResultCard("res_2", { revision: 2, status: "generating" }),
      ],
      [
        ["res_1", "generating", 5],
        ["res_2", "generating", 2],
        ["res_3", "queued", 1],
      ],
    ],
  ];

  it.each(cases)("%s", async (_name, pushed, expected) => {
    const { store, hub, release } = startableStore({ payload: opening() });
    const run = store.getState().initStudio();
    await vi.waitFor(() => expect(hub.coverHandlers.size).toBe(1));
    pushed.forEach(hub.pushCard);
    // Nothing is applied before the run publishes.
    expect(store.getState().activeProject).toBeNull();
    release();
    await run;
    const cards = store.getState().activeProject?.resultCards ?? [];
    expect(cards.map((card) => [card.id, card.status, card.revision])).toEqual(expected);
    expect(store.getState().projects[0].resultCount).toBe(expected.length);
  });

  it("skips a buffered card that this page deleted before the run", async () => {
    const { store, hub, release } = startableStore({ payload: opening() });
    store.setState({ deletedResultCardIds: withId({}, "res_1") });
    const run = store.getState().initStudio();
    await vi.waitFor(() => expect(hub.cardHandlers.size).toBe(1));
    hub.pushCard(makeResultCard("res_1", { revision: 9, status: "succeeded" }));
    release();
    await run;
    expect(store.getState().activeProject?.resultCards[0]).toMatchObject({ revision: 5 });
  });

  it("replays a buffered cover after publication: first in the gallery, its warning shown once", async () => {
    const { store, hub, release } = startableStore();
    store.setState({ historyCovers: [makeHistoryCover("hist_old")] });
    const run = store.getState().initStudio();
    await vi.waitFor(() => expect(hub.coverHandlers.size).toBe(1));
    hub.pushCover(makeCoverEvent("hist_new", "自动导出失败：目标文件夹不可写"));
    hub.pushCover(makeCoverEvent("hist_new", "自动导出失败：目标文件夹不可写"));
    expect(store.getState().historyCovers.map((cover) => cover.id)).toEqual(["hist_old"]);
    release();
    await run;
    expect(store.getState().historyCovers.map((cover) => cover.id)).toEqual(["hist_new", "hist_old"]);
    expect(hasId(store.getState().notifiedHistoryCoverIds, "hist_new")).toBe(true);
    expect(toastLines(store)).toEqual(["error:自动导出失败：目标文件夹不可写"]);
  });

  it("applies events directly once the run has published", async () => {
    const { store, hub, release } = startableStore({ payload: opening() });
    const run = store.getState().initStudio();
    release();
    await run;
    hub.pushCard(makeResultCard("res_1", { revision: 7, status: "succeeded" }));
    hub.pushCover(makeCoverEvent("hist_after"));
    expect(store.getState().activeProject?.resultCards[0]).toMatchObject({ revision: 7, status: "succeeded" });
    expect(store.getState().historyCovers[0].id).toBe("hist_after");
  });
});

describe("runs and their subscriptions", () => {
  it("answers a second call while a run is pending with that run (a double mount starts one run)", async () => {
    const { client, store, loadBuiltinCatalog, release } = startableStore();
    const first = store.getState().initStudio();
    const second = store.getState().initStudio();
    expect(second).toBe(first);
    release();
    await first;
    expect(loadBuiltinCatalog).toHaveBeenCalledOnce();
    expect(client.bootstrap).toHaveBeenCalledOnce();
    expect(client.onResultCardUpdated).toHaveBeenCalledOnce();
  });

  const failures: Array<[string, (setup: ReturnType<typeof startableStore>) => void, string]> = [
    [
      "the catalog cannot be fetched",
      ({ catalog }) => catalog.reject(new Error(kBuiltinCatalogFailedMessage)),
      kBuiltinCatalogFailedMessage,
    ],
    [
      "the payload is refused",
      ({ catalog, bootstrap }) => {
        catalog.resolve({ workflows: kWorkflows });
        bootstrap.reject({ code: "STORAGE_ERROR", message: "存储错误：数据库已损坏" });
      },
      "存储错误：数据库已损坏",
    ],
  ];

  it.each(failures)("shows the error screen without a toast when %s", async (_name, fail, message) => {
    const setup = startableStore();
    const { store, hub } = setup;
    const run = store.getState().initStudio();
    await vi.waitFor(() => expect(hub.coverHandlers.size).toBe(1));
    fail(setup);
    await run;
    expect(store.getState()).toMatchObject({ ready: false, initError: message });
    expect(hub.cardHandlers.size).toBe(0);
    expect(hub.coverHandlers.size).toBe(0);
    expect(toastLines(store)).toEqual([]);
  });

  it("fails when a subscription is refused and keeps no listener of the other kind", async () => {
    const { client, store, hub } = startableStore();
    client.onHistoryCoverAdded.mockRejectedValueOnce("listener refused");
    await store.getState().initStudio();
    expect(store.getState()).toMatchObject({ ready: false, initError: "listener refused" });
    expect(hub.cardHandlers.size).toBe(0);
  });

  it("starts a new run from the error screen that subscribes afresh", async () => {
    const { client, store, hub, payload, loadBuiltinCatalog } = startableStore();
    loadBuiltinCatalog.mockResolvedValue({ workflows: kWorkflows });
    client.bootstrap
      .mockRejectedValueOnce({ code: "STORAGE_ERROR", message: "存储错误：数据库已锁定" })
      .mockResolvedValueOnce(payload);
    await store.getState().initStudio();
    expect(store.getState().initError).toBe("存储错误：数据库已锁定");

    const retry = store.getState().initStudio(true);
    // The error screen gives way to the loading screen at once.
    expect(store.getState().initError).toBeNull();
    await retry;
    expect(store.getState()).toMatchObject({ ready: true, initError: null });
    expect(client.onResultCardUpdated).toHaveBeenCalledTimes(2);
    expect([hub.cardHandlers.size, hub.coverHandlers.size]).toEqual([1, 1]);
    hub.pushCover(makeCoverEvent("hist_after_retry"));
    expect(store.getState().historyCovers.map((cover) => cover.id)).toEqual(["hist_after_retry"]);
  });

  it("keeps one listener of each kind after a forced run, even one that overtakes a pending run", async () => {
    const { client, store, hub, payload, catalog, bootstrap } = startableStore();
    const first = store.getState().initStudio();
    catalog.resolve({ workflows: kWorkflows });
    await vi.waitFor(() => expect(client.bootstrap).toHaveBeenCalledOnce());
    const newer = makeBootstrapPayload({ activeProject: makeSnapshot("proj_b") });
    client.bootstrap.mockResolvedValueOnce(newer);
    const second = store.getState().initStudio(true);
    expect(second).not.toBe(first);
    await second;
    // The overtaken run's payload arrives last and is not published over the newer one.
    bootstrap.resolve(payload);
    await first;
    expect(store.getState().activeProject?.project.id).toBe("proj_b");
    expect([hub.cardHandlers.size, hub.coverHandlers.size]).toEqual([1, 1]);

    const [replacedCoverHandler] = hub.coverHandlers;
    await store.getState().initStudio(true);
    expect([hub.cardHandlers.size, hub.coverHandlers.size]).toEqual([1, 1]);
    hub.pushCover(makeCoverEvent("hist_once", "自动导出失败"));
    // A late delivery to the replaced listener changes nothing.
    replacedCoverHandler(makeCoverEvent("hist_stray", "不应出现"));
    expect(store.getState().historyCovers.map((cover) => cover.id)).toEqual(["hist_once"]);
    expect(toastLines(store)).toEqual(["error:自动导出失败"]);
  });

  it("lets an overtaken run fail without touching the newer run's state or listeners", async () => {
    const { client, store, hub, payload, catalog, bootstrap } = startableStore();
    const first = store.getState().initStudio();
    catalog.resolve({ workflows: kWorkflows });
    await vi.waitFor(() => expect(client.bootstrap).toHaveBeenCalledOnce());
    client.bootstrap.mockResolvedValueOnce(payload);
    await store.getState().initStudio(true);
    bootstrap.reject({ code: "STORAGE_ERROR", message: "存储错误：数据库已锁定" });
    await first;
    expect(store.getState()).toMatchObject({ ready: true, initError: null });
    expect([hub.cardHandlers.size, hub.coverHandlers.size]).toEqual([1, 1]);
  });

  it("gives back a subscription that completes only after a newer run started", async () => {
    const { client, store, hub, payload, catalog } = startableStore();
    const lateCards = deferred<() => Promise<void>>();
    const lateHandlers: Array<(card: ResultCard) => void> = [];
    const lateUnsubscribe = vi.fn(async () => undefined);
    client.onResultCardUpdated.mockImplementationOnce((handler) => {
      lateHandlers.push(handler);
      return lateCards.promise;
    });
    const first = store.getState().initStudio();
    client.bootstrap.mockResolvedValueOnce(payload);
    const second = store.getState().initStudio(true);
    catalog.resolve({ workflows: kWorkflows });
    await second;
    lateCards.resolve(lateUnsubscribe);
    await first;
    expect(lateUnsubscribe).toHaveBeenCalledOnce();
    expect(hub.cardHandlers.size).toBe(1);
    // Whatever the shell still delivers to the overtaken run's handler is ignored.
    const before = store.getState().activeProject;
    lateHandlers[0](makeResultCard("res_late", { projectId: payload.activeProject.project.id }));
    expect(store.getState().activeProject).toBe(before);
  });
});

describe("after a successful start", () => {
  it("checks silently for an update 3000 ms later in the desktop studio", async () => {
    vi.useFakeTimers();
    const { client, store, release } = startableStore({ desktop: true });
    client.checkForAppUpdate.mockResolvedValue({
      available: false,
      currentVersion: "0.3.0",
      version: null,
      body: "",
      date: null,
    });
    const run = store.getState().initStudio();
    release();
    await run;
    await vi.advanceTimersByTimeAsync(SILENT_UPDATE_CHECK_DELAY_MS - 1);
    expect(client.checkForAppUpdate).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(client.checkForAppUpdate).toHaveBeenCalledOnce();
    expect(store.getState()).toMatchObject({ updateStatusNote: null, updateChecking: false });
    expect(toastLines(store)).toEqual([]);
  });

  it("never checks in the browser preview, nor after a failed start", async () => {
    vi.useFakeTimers();
    const preview = startableStore({ desktop: false });
    const run = preview.store.getState().initStudio();
    preview.release();
    await run;
    const failed = startableStore({ desktop: true });
    failed.loadBuiltinCatalog.mockRejectedValueOnce(new Error(kBuiltinCatalogFailedMessage));
    await failed.store.getState().initStudio();
    await vi.advanceTimersByTimeAsync(10 * SILENT_UPDATE_CHECK_DELAY_MS);
    expect(preview.client.checkForAppUpdate).not.toHaveBeenCalled();
    expect(failed.client.checkForAppUpdate).not.toHaveBeenCalled();
  });
});
