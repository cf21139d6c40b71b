import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { HistoryCover } from "../api/types";
import { LibraryPanel } from "../library/LibraryPanel";
import { fakeClient, resetStudio, testStore, toastTexts } from "../library/testing/mockedStudio";
import { makeCoverEvent, makeHistoryCover, makeSummary } from "../store/testing/studioFixtures";

vi.mock("../store/useStudioStore", async () => (await import("../library/testing/mockedStudio")).storeModule());
vi.mock("../api/commandClient", async () => (await import("../library/testing/mockedStudio")).clientModule());

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});
beforeEach(() => resetStudio());

const launch = makeHistoryCover("his_1", {
  titleSnapshot: "新品/发布",
  projectNameSnapshot: "科技号选题",
  aspectRatio: "16:9",
  qualityTier: "4K",
  createdAt: 1_718_012_345,
  localFilePath: "/data/covers/his_1.png",
});
const warned = makeHistoryCover("his_2", { titleSnapshot: "周末特惠", exportWarning: "自动导出目录不可写：/mnt/usb" });

function showHistory(covers: HistoryCover[] = [launch, warned]) {
  resetStudio({
    historyCovers: covers,
    activeRailTab: "history",
    projects: [makeSummary("proj_a", { name: "科技号选题" }), makeSummary("proj_b", { name: "美妆号" })],
  });
  fakeClient.listHistoryCovers.mockResolvedValue(covers);
  render(<LibraryPanel />);
}

const entryOf = (title: string) => screen.getByRole("img", { name: title }).closest("li") as HTMLElement;
const search = () => screen.getByPlaceholderText("按标题或工程名搜索…") as HTMLInputElement;
const projectFilter = () => screen.getByLabelText("按画布工程筛选历史记录") as HTMLSelectElement;

describe("the history drawer's filters", () => {
  it("loads nothing when first drawn", () => {
    showHistory();
    expect(screen.getByRole("heading").textContent).toBe("本地历史成片库");
    expect(screen.getByText("跨画布永久保留")).toBeTruthy();
    expect(fakeClient.listHistoryCovers).not.toHaveBeenCalled();
  });

  it("sends all three filters together on every change", async () => {
    showHistory();
    expect(Array.from(projectFilter().options).map((option) => [option.value, option.text])).toEqual([
      ["all", "全部画布工程"],
      ["proj_a", "科技号选题"],
      ["proj_b", "美妆号"],
    ]);
    fireEvent.change(search(), { target: { value: " 新品 " } });
    fireEvent.change(projectFilter(), { target: { value: "proj_b" } });
    fireEvent.click(screen.getByRole("button", { name: "9:16" }));
    fireEvent.click(screen.getByRole("button", { name: "全部" }));
    fireEvent.change(search(), { target: { value: "" } });
    await act(async () => {});
    expect(fakeClient.listHistoryCovers.mock.calls).toEqual([
      ["all", "all", " 新品 "],
      ["all", "proj_b", " 新品 "],
      ["9:16", "proj_b", " 新品 "],
      ["all", "proj_b", " 新品 "],
      ["all", "proj_b", ""],
    ]);
    expect(screen.getByRole("button", { name: "全部" }).getAttribute("aria-pressed")).toBe("true");
    expect(screen.getByRole("button", { name: "9:16" }).className).toContain("lc-subtle-btn");
  });

  it("shows what the backend answered, and says so when that is nothing", async () => {
    showHistory();
    fakeClient.listHistoryCovers.mockResolvedValue([]);
    fireEvent.change(search(), { target: { value: "无此标题" } });
    await act(async () => {});
    expect(screen.getByText("暂无匹配的已生成封面记录")).toBeTruthy();
  });

  it("reloads under the drawer's filters when a finished cover arrives", async () => {
    showHistory();
    fireEvent.click(screen.getByRole("button", { name: "3:4" }));
    await act(async () => {});
    act(() => testStore.getState().applyIncomingHistoryCoverAdded(makeCoverEvent("his_3")));
    await act(async () => {});
    expect(fakeClient.listHistoryCovers.mock.calls.at(-1)).toEqual(["3:4", "all", ""]);
  });
});

describe("a history entry", () => {
  it("shows its ratio and quality, its title and project, and an export warning in full on hover", () => {
    showHistory();
    const entry = entryOf("新品/发布");
    expect(within(entry).getByText("16:9 · 4K").className).toContain("pop-sticker");
    expect(within(entry).getByText("科技号选题")).toBeTruthy();
    expect(within(entry).queryByText(/^导出提示：/)).toBeNull();
    const warning = within(entryOf("周末特惠")).getByText("导出提示：自动导出目录不可写：/mnt/usb");
    expect(warning.getAttribute("title")).toBe("自动导出目录不可写：/mnt/usb");
  });

  it("opens the lightbox on its image's address", () => {
    showHistory();
    fireEvent.click(screen.getByRole("img", { name: "新品/发布" }));
    expect(testStore.getState().lightboxImageSrc).toBe("/data/covers/his_1.png");
  });

  it.each([
    ["copied", () => fakeClient.copyCoverToClipboard.mockResolvedValue(undefined), ["success:已复制高清封面到剪贴板"]],
    [
      "refused",
      () => fakeClient.copyCoverToClipboard.mockRejectedValue({ code: "UNSUPPORTED", message: "当前浏览器无法复制图片" }),
      ["error:当前浏览器无法复制图片"],
    ],
  ])("copies its file and says it was %s", async (_case, answer, toasts) => {
    showHistory();
    answer();
    fireEvent.click(within(entryOf("新品/发布")).getByRole("button", { name: "复制高清图到剪贴板" }));
    await act(async () => {});
    expect(fakeClient.copyCoverToClipboard).toHaveBeenCalledWith("/data/covers/his_1.png");
    expect(toastTexts()).toEqual(toasts);
  });

  it.each([
    ["a saved path", () => fakeClient.saveCoverAs.mockResolvedValue("/home/me/新品_发布_16x9_012345.png"), [
      "success:封面已导出至：/home/me/新品_发布_16x9_012345.png",
    ]],
    ["a cancelled dialog", () => fakeClient.saveCoverAs.mockResolvedValue(null), []],
    ["a failure", () => fakeClient.saveCoverAs.mockRejectedValue("桌面端通信接口不可用，请重新启动 Lumacrest"), [
      "error:桌面端通信接口不可用，请重新启动 Lumacrest",
    ]],
  ])("saves under the suggested name and reports %s", async (_case, answer, toasts) => {
    showHistory();
    answer();
    fireEvent.click(within(entryOf("新品/发布")).getByRole("button", { name: "另存到本地" }));
    await act(async () => {});
    expect(fakeClient.saveCoverAs).toHaveBeenCalledWith("/data/covers/his_1.png", "新品_发布_16x9_012345.png");
    expect(toastTexts()).toEqual(toasts);
  });

  it("proposes the stored file's own extension", async () => {
    showHistory([{ ...launch, localFilePath: "/data/covers/his_1.JPG" }]);
    fakeClient.saveCoverAs.mockResolvedValue(null);
    fireEvent.click(screen.getByRole("button", { name: "另存到本地" }));
    await act(async () => {});
    expect(fakeClient.saveCoverAs).toHaveBeenCalledWith("/data/covers/his_1.JPG", "新品_发布_16x9_012345.jpg");
  });

  it("is deleted for good only after its confirmation, one entry asking at a time", async () => {
    showHistory();
    fakeClient.deleteHistoryCover.mockResolvedValue([]);
    const remove = within(entryOf("新品/发布")).getByRole("button", { name: "删除历史记录" });
    expect(remove.getAttribute("title")).toBe("从历史库及本机磁盘彻底删除");
    fireEvent.click(remove);
    fireEvent.click(within(entryOf("周末特惠")).getByRole("button", { name: "删除历史记录" }));
    expect(screen.getAllByText(/^确认从历史库永久删除/).map((line) => line.textContent)).toEqual([
      "确认从历史库永久删除「周末特惠」及本地原图文件？",
    ]);
    fireEvent.click(screen.getByRole("button", { name: "取消" }));
    expect(fakeClient.deleteHistoryCover).not.toHaveBeenCalled();

    fireEvent.click(within(entryOf("周末特惠")).getByRole("button", { name: "删除历史记录" }));
    fireEvent.click(screen.getByRole("button", { name: "确认彻底删除" }));
    await act(async () => {});
    expect(fakeClient.deleteHistoryCover).toHaveBeenCalledWith("his_2");
    expect(screen.queryByRole("img", { name: "周末特惠" })).toBeNull();
    expect(toastTexts()).toEqual(["info:已从历史成片库及本机磁盘彻底清理该图片"]);
  });
});

describe("dragging a cover out", () => {
  it("hands the file to the desktop's own drag and cancels the page's", async () => {
    showHistory();
    fakeClient.isDesktop.mockReturnValue(true);
    fakeClient.startNativeDrag.mockRejectedValueOnce({ code: "VALIDATION_ERROR", message: "拖拽会话创建失败" });
    const started = fireEvent.dragStart(screen.getByRole("img", { name: "新品/发布" }));
    expect(started).toBe(false);
    await act(async () => {});
    expect(fakeClient.startNativeDrag).toHaveBeenCalledWith("/data/covers/his_1.png");
    expect(toastTexts()).toEqual(["error:拖拽会话创建失败"]);
  });

  it("leaves the browser's own image drag alone outside the desktop studio", () => {
    showHistory();
    expect(fireEvent.dragStart(screen.getByRole("img", { name: "新品/发布" }))).toBe(true);
    expect(fakeClient.startNativeDrag).not.toHaveBeenCalled();
  });
});

describe("a long gallery", () => {
  const covers = Array.from({ length: 100 }, (_, index) => makeHistoryCover(`his_${index}`, { titleSnapshot: `封面 ${index}` }));
  const drawnCount = () => screen.getAllByRole("img").length;

  // jsdom lays nothing out: each entry counts 240 px in a view 600 px high.
  function layOut() {
    vi.spyOn(HTMLElement.prototype, "scrollHeight", "get").mockImplementation(function (this: HTMLElement) {
      return this.querySelectorAll("li").length * 240;
    });
    vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockReturnValue(600);
  }

  it("draws a page at a time as the scroll nears the end, and starts again when the filters change", async () => {
    layOut();
    showHistory(covers);
    expect(drawnCount()).toBe(12);
    const list = screen.getByRole("list").parentElement as HTMLElement;
    list.scrollTop = 1_600;
    fireEvent.scroll(list);
    expect(drawnCount()).toBe(24);

    fireEvent.click(screen.getByRole("button", { name: "3:4" }));
    await act(async () => {});
    expect(list.scrollTop).toBe(0);
    expect(drawnCount()).toBe(12);
  });
});
