import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { vi } from "vitest";
import { makeHistoryCover, makeProductLogo, makeSummary } from "../store/testing/studioFixtures";
import { LibraryPanel } from "./LibraryPanel";
import { fakeClient, resetStudio, testStore } from "./testing/mockedStudio";

vi.mock("../store/useStudioStore", async () => (await import("./testing/mockedStudio")).storeModule());
vi.mock("../api/commandClient", async () => (await import("./testing/mockedStudio")).clientModule());

beforeEach(() => resetStudio());
afterEach(cleanup);

const tabLabels = ["精选模板", "产品Logo", "画布工程", "常用人像", "历史成片"];

function tabButton(label: string) {
  return screen.getByRole("button", { name: label });
}

function pressedTabs() {
  return tabLabels.filter((label) => tabButton(label).getAttribute("aria-pressed") === "true");
}

function drawerTitle() {
  return screen.queryByRole("heading")?.textContent ?? null;
}

describe("the library rail", () => {
  it("shows five tabs in order, the templates drawer open and pressed at first", () => {
    render(<LibraryPanel />);
    const nav = screen.getByRole("navigation");
    const labels = within(nav)
      .getAllByRole("button")
      .map((button) => button.textContent);
    expect(labels).toEqual([...tabLabels, "全收起"]);
    expect(pressedTabs()).toEqual(["精选模板"]);
    expect(drawerTitle()).toBe("精选爆款封面模板库");
  });

  it("closes the open tab's drawer, reopens it, and switches to another tab without closing", () => {
    render(<LibraryPanel />);
    fireEvent.click(tabButton("精选模板"));
    expect(drawerTitle()).toBeNull();
    expect(pressedTabs()).toEqual([]);

    fireEvent.click(tabButton("精选模板"));
    expect(drawerTitle()).toBe("精选爆款封面模板库");

    fireEvent.click(tabButton("画布工程"));
    expect(drawerTitle()).toBe("多画布工程归档");
    expect(pressedTabs()).toEqual(["画布工程"]);

    // A closed drawer's tab is not pressed, though it stays the active tab.
    fireEvent.click(screen.getByRole("button", { name: "收起工程面板" }));
    expect(testStore.getState()).toMatchObject({ activeRailTab: "projects", drawerOpen: false });
    expect(pressedTabs()).toEqual([]);
  });

  it("draws nothing once fully collapsed, and comes back with its drawer open", () => {
    const { container } = render(<LibraryPanel />);
    fireEvent.click(tabButton("精选模板"));
    const collapse = screen.getByRole("button", { name: "完全收起左侧边栏" });
    expect(collapse.getAttribute("title")).toBe("完全收起左侧工作流栏（让无限画布占满全屏宽度）");
    fireEvent.click(collapse);
    expect(container.innerHTML).toBe("");

    act(() => testStore.getState().setSidebarCollapsed(false));
    expect(drawerTitle()).toBe("精选爆款封面模板库");
  });

  it("keeps what the drawers hold across tab switches and a collapse", () => {
    testStore.setState({ productLogos: [makeProductLogo("logo_a", { name: "豆包" }), makeProductLogo("logo_b")] });
    render(<LibraryPanel />);
    fireEvent.click(tabButton("产品Logo"));
    fireEvent.change(screen.getByPlaceholderText("搜索产品名或触发词…"), { target: { value: "豆包" } });
    fireEvent.change(screen.getByLabelText("新产品Logo名称"), { target: { value: "半填" } });

    fireEvent.click(tabButton("画布工程"));
    act(() => testStore.getState().setSidebarCollapsed(true));
    act(() => testStore.getState().setSidebarCollapsed(false));
    fireEvent.click(tabButton("产品Logo"));

    expect((screen.getByPlaceholderText("搜索产品名或触发词…") as HTMLInputElement).value).toBe("豆包");
    expect((screen.getByLabelText("新产品Logo名称") as HTMLInputElement).value).toBe("半填");
    expect(screen.getAllByRole("button", { name: /^编辑产品Logo/ })).toHaveLength(1);
  });

  it("starts afresh when mounted again", () => {
    const first = render(<LibraryPanel />);
    fireEvent.click(tabButton("产品Logo"));
    fireEvent.change(screen.getByPlaceholderText("搜索产品名或触发词…"), { target: { value: "留下" } });
    first.unmount();
    render(<LibraryPanel />);
    expect((screen.getByPlaceholderText("搜索产品名或触发词…") as HTMLInputElement).value).toBe("");
  });

  it("opens the history drawer on every cover, its filters back at all", async () => {
    fakeClient.listHistoryCovers.mockResolvedValue([makeHistoryCover("his_1")]);
    testStore.setState({ projects: [makeSummary("proj_a")] });
    render(<LibraryPanel />);
    fireEvent.click(tabButton("历史成片"));
    await act(async () => {});
    expect(fakeClient.listHistoryCovers).toHaveBeenLastCalledWith(null, null, null);

    fireEvent.change(screen.getByPlaceholderText("按标题或工程名搜索…"), { target: { value: "新品" } });
    fireEvent.click(screen.getByRole("button", { name: "16:9" }));
    fireEvent.change(screen.getByLabelText("按画布工程筛选历史记录"), { target: { value: "proj_a" } });
    expect(fakeClient.listHistoryCovers).toHaveBeenLastCalledWith("16:9", "proj_a", "新品");

    // Closing loads nothing; switching away keeps the filters; coming back lists every cover.
    fireEvent.click(tabButton("历史成片"));
    expect(fakeClient.listHistoryCovers).toHaveBeenCalledTimes(4);
    fireEvent.click(tabButton("历史成片"));
    await act(async () => {});
    expect(fakeClient.listHistoryCovers).toHaveBeenCalledTimes(5);
    expect(fakeClient.listHistoryCovers).toHaveBeenLastCalledWith(null, null, null);
    expect((screen.getByPlaceholderText("按标题或工程名搜索…") as HTMLInputElement).value).toBe("");
    expect(screen.getByRole("button", { name: "全部" }).getAttribute("aria-pressed")).toBe("true");
    expect((screen.getByLabelText("按画布工程筛选历史记录") as HTMLSelectElement).value).toBe("all");
  });

  it("marks the templates tab always, and the drawer only while it shows templates, as the template library", () => {
    render(<LibraryPanel />);
    const zones = () => Array.from(document.querySelectorAll('[data-drop-zone="template-library"]'));
    expect(zones()).toHaveLength(2);
    expect(zones()[0]).toBe(tabButton("精选模板"));
    fireEvent.click(tabButton("产品Logo"));
    expect(zones()).toEqual([tabButton("精选模板")]);
  });

  it("lights the templates tab while files hover over the template library, above its pressed look", () => {
    render(<LibraryPanel />);
    const templates = tabButton("精选模板");
    expect(templates.style.background).toBe("var(--rail-active-bg)");
    act(() => testStore.getState().setActiveDropTarget({ zone: "template-library" }));
    expect(templates.style.border).toBe("2px dashed rgb(255, 214, 0)");
    expect(templates.style.transform).toBe("scale(1.05)");
    act(() => testStore.getState().setActiveDropTarget({ zone: "infinite-canvas" }));
    expect(templates.style.border).toBe("2px solid rgb(17, 17, 17)");
  });
});
