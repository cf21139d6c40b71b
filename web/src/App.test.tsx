import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { StrictMode } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import App from "./App";
import type { BootstrapPayload } from "./api/types";
import { freshPage, toastTexts } from "./frame/testing/mockedPage";
import { installEventHub } from "./store/testing/fakeEventHub";
import { deferred } from "./store/testing/fakeStudioClient";
import { makeBootstrapPayload, makeSnapshot, makeSummary } from "./store/testing/studioFixtures";

vi.mock("./store/useStudioStore", async () => (await import("./frame/testing/mockedPage")).storeModule());
vi.mock("./api/commandClient", async () => (await import("./frame/testing/mockedPage")).clientModule());
// The node-graph component needs a layout engine that jsdom lacks; the browser suites run the real
// canvas inside the app root.
vi.mock("./canvas/InfiniteCanvas", () => ({
  InfiniteCanvas: () => <div data-drop-zone="infinite-canvas" />,
}));

afterEach(cleanup);

// A page whose start-up waits for the test: the catalog loads at once, the payload when given.
function startingPage() {
  const page = freshPage({}, undefined, { loadBuiltinCatalog: async () => ({ workflows: [] }) });
  installEventHub(page.client);
  const payloads: Array<ReturnType<typeof deferred<BootstrapPayload>>> = [];
  page.client.bootstrap.mockImplementation(() => {
    const reply = deferred<BootstrapPayload>();
    payloads.push(reply);
    return reply.promise;
  });
  page.client.getAppVersion.mockResolvedValue("0.1.2");
  page.client.onNativeFileDrop.mockResolvedValue(async () => undefined);
  page.client.listHistoryCovers.mockResolvedValue([]);
  return { ...page, payloads };
}

const payload = () =>
  makeBootstrapPayload({
    activeProject: makeSnapshot("proj_a", { project: makeSummary("proj_a", { name: "春季新品" }) }),
  });

describe("the app root", () => {
  it("starts the studio once under strict mode, showing the loading screen until the main screen", async () => {
    const page = startingPage();
    render(
      <StrictMode>
        <App />
      </StrictMode>,
    );
    expect(screen.getByText("⚡ 正在加载 Lumacrest 本地画布工作台…")).toBeTruthy();
    expect(screen.getByRole("img", { name: "Lumacrest" }).getAttribute("src")).toBe("/builtin/app-icon.png");
    await act(async () => undefined);
    expect(page.client.bootstrap).toHaveBeenCalledTimes(1);

    await act(async () => page.payloads[0].resolve(payload()));
    expect(screen.queryByText(/正在加载/)).toBeNull();
    expect(screen.getByRole("banner")).toBeTruthy();
    expect(screen.getByText("春季新品")).toBeTruthy();
    expect(screen.getByRole("navigation")).toBeTruthy();
    expect(page.client.bootstrap).toHaveBeenCalledTimes(1);
  });

  it("shows a failed start-up without a toast, and a retry returns to loading, then to the studio", async () => {
    const page = startingPage();
    render(<App />);
    await act(async () => undefined);
    await act(async () => page.payloads[0].reject({ code: "STORAGE_ERROR", message: "数据库文件已损坏" }));
    expect(screen.getByText("OOPS!")).toBeTruthy();
    expect(screen.getByRole("heading", { name: "初始化工作台失败" })).toBeTruthy();
    expect(screen.getByText("数据库文件已损坏")).toBeTruthy();
    expect(toastTexts()).toEqual([]);

    fireEvent.click(screen.getByRole("button", { name: "重新加载工作台" }));
    expect(screen.getByText("⚡ 正在加载 Lumacrest 本地画布工作台…")).toBeTruthy();
    expect(screen.queryByText("数据库文件已损坏")).toBeNull();
    await act(async () => undefined);
    expect(page.client.bootstrap).toHaveBeenCalledTimes(2);
    await act(async () => page.payloads[1].resolve(payload()));
    expect(screen.getByRole("banner")).toBeTruthy();
    expect(screen.queryByText("数据库文件已损坏")).toBeNull();
  });

  it("mounts the dialogs, lightbox and toasts in their stacking order", async () => {
    const page = startingPage();
    render(<App />);
    await act(async () => undefined);
    await act(async () => page.payloads[0].resolve(payload()));
    act(() => {
      page.store.setState({
        kieKeyModalOpen: true,
        settingsModalOpen: true,
        templatePickerCardId: "gen_1",
        pendingDeleteTargets: [{ id: "res_1", kind: "result", label: "3:4" }],
        lightboxImageSrc: "/builtin/templates/tpl_cutout_001.webp",
      });
      page.store.getState().pushToast("info", "最上层");
    });
    const layers = screen
      .getAllByRole("dialog")
      .map((dialog) => dialog.getAttribute("aria-label") ?? document.getElementById(dialog.getAttribute("aria-labelledby")!)!.textContent);
    expect(layers).toEqual(["配置 Kie.ai 官方算力 API Key", "系统设置 · 国内网络", "从精选封面模板库选图", "确认删除结果卡？", "高清封面大图预览"]);
    const lastLayer = screen.getAllByRole("dialog").at(-1)!;
    expect(lastLayer.compareDocumentPosition(screen.getByRole("status")) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
    // Only the lightbox, the topmost layer, holds the focus.
    expect(document.activeElement).toBe(lastLayer);
  });

  it("removes the header and the rail while the canvas is maximised", async () => {
    const page = startingPage();
    page.client.setWindowFullscreen.mockResolvedValue(undefined);
    render(<App />);
    await act(async () => undefined);
    await act(async () => page.payloads[0].resolve(payload()));
    await act(async () => page.store.getState().toggleCanvasMaximized(true));
    expect(screen.queryByRole("banner")).toBeNull();
    expect(screen.queryByRole("navigation")).toBeNull();
    expect(document.querySelector('[data-drop-zone="infinite-canvas"]')).not.toBeNull();
    await act(async () => page.store.getState().toggleCanvasMaximized(false));
    expect(screen.getByRole("banner")).toBeTruthy();
    expect(screen.getByRole("navigation")).toBeTruthy();
  });

  it("shows the update chip as soon as the silent check after start-up finds a release", async () => {
    vi.useFakeTimers();
    try {
      const page = startingPage();
      page.client.isDesktop.mockReturnValue(true);
      page.client.checkForAppUpdate.mockResolvedValue({
        available: true,
        currentVersion: "0.1.2",
        version: "0.2.0",
        body: "",
        date: null,
      });
      render(<App />);
      await act(async () => undefined);
      await act(async () => page.payloads[0].resolve(payload()));
      expect(screen.queryByRole("button", { name: "更新 v0.2.0" })).toBeNull();
      await act(async () => vi.advanceTimersByTime(3000));
      expect(screen.getByRole("button", { name: "更新 v0.2.0" })).toBeTruthy();
    } finally {
      vi.useRealTimers();
    }
  });
});
