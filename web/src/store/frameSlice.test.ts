import { describe, expect, it, vi } from "vitest";
import type { DeleteTarget, RailTab, StudioFields } from "./studioState";
import { setUpStore, toastLines } from "./testing/storeHarness";
import { makeHistoryCover } from "./testing/studioFixtures";

type RailFields = Pick<StudioFields, "activeRailTab" | "drawerOpen" | "sidebarCollapsed">;

describe("rail tabs", () => {
  const cases: Array<[string, RailFields, RailTab, RailFields]> = [
    [
      "the open tab closes the drawer",
      { activeRailTab: "logos", drawerOpen: true, sidebarCollapsed: false },
      "logos",
      { activeRailTab: "logos", drawerOpen: false, sidebarCollapsed: false },
    ],
    [
      "the open tab with a closed drawer opens it again",
      { activeRailTab: "logos", drawerOpen: false, sidebarCollapsed: false },
      "logos",
      { activeRailTab: "logos", drawerOpen: true, sidebarCollapsed: false },
    ],
    [
      "the open tab while the rail is collapsed shows rail and drawer",
      { activeRailTab: "logos", drawerOpen: true, sidebarCollapsed: true },
      "logos",
      { activeRailTab: "logos", drawerOpen: true, sidebarCollapsed: false },
    ],
    [
      "another tab opens with its drawer",
      { activeRailTab: "templates", drawerOpen: false, sidebarCollapsed: true },
      "projects",
      { activeRailTab: "projects", drawerOpen: true, sidebarCollapsed: false },
    ],
  ];

  it.each(cases)("%s", (_name, before, tab, after) => {
    const { store } = setUpStore();
    store.setState(before);
    store.getState().setRailTab(tab);
    const { activeRailTab, drawerOpen, sidebarCollapsed } = store.getState();
    expect({ activeRailTab, drawerOpen, sidebarCollapsed }).toEqual(after);
  });

  it("reloads the history gallery without filters when history opens, not when it closes", async () => {
    const { client, store } = setUpStore();
    client.listHistoryCovers.mockResolvedValue([makeHistoryCover("hist_1")]);
    store.getState().setRailTab("history");
    expect(client.listHistoryCovers).toHaveBeenCalledExactlyOnceWith(null, null, null);
    await vi.waitFor(() => expect(store.getState().historyCovers.map((cover) => cover.id)).toEqual(["hist_1"]));
    store.getState().setRailTab("history");
    expect(store.getState().drawerOpen).toBe(false);
    expect(client.listHistoryCovers).toHaveBeenCalledTimes(1);
  });

  it("opens the drawer again when the rail is shown", () => {
    const { store } = setUpStore();
    store.setState({ sidebarCollapsed: true, drawerOpen: false });
    store.getState().setSidebarCollapsed(true);
    expect(store.getState().drawerOpen).toBe(false);
    store.getState().setSidebarCollapsed(false);
    expect(store.getState()).toMatchObject({ sidebarCollapsed: false, drawerOpen: true });
  });
});

describe("delete requests", () => {
  const generator: DeleteTarget = { id: "gen_1", kind: "generator", label: "新品发布" };
  const result: DeleteTarget = { id: "res_1", kind: "result", label: "新品发布 (3:4 · 第1批)" };

  it("keeps one target per card: its first place and its last record", () => {
    const { store } = setUpStore();
    const relabelled = { ...generator, label: "改过的标题" };
    const sameIdOtherKind: DeleteTarget = { id: "gen_1", kind: "image", label: "图片" };
    store.getState().requestDeleteCards([generator, result, relabelled, sameIdOtherKind]);
    expect(store.getState().pendingDeleteTargets).toEqual([relabelled, result, sameIdOtherKind]);
  });

  it("leaves a pending list as it is when asked with no targets", () => {
    const { store } = setUpStore();
    store.getState().requestDeleteCards([result]);
    const pending = store.getState().pendingDeleteTargets;
    store.getState().requestDeleteCards([]);
    expect(store.getState().pendingDeleteTargets).toBe(pending);
    store.getState().cancelDeleteCards();
    expect(store.getState().pendingDeleteTargets).toEqual([]);
  });
});

describe("maximised canvas", () => {
  it("toggles, or takes the given value, before asking the window, and ignores a refusal", async () => {
    const { client, store } = setUpStore();
    client.setWindowFullscreen.mockRejectedValue({ code: "UNKNOWN_ERROR", message: "no full-screen" });
    const pending = store.getState().toggleCanvasMaximized();
    expect(store.getState().canvasMaximized).toBe(true);
    await pending;
    await store.getState().toggleCanvasMaximized(true);
    await store.getState().toggleCanvasMaximized();
    expect(client.setWindowFullscreen.mock.calls).toEqual([[true], [true], [false]]);
    expect(store.getState().canvasMaximized).toBe(false);
    expect(toastLines(store)).toEqual([]);
  });
});
