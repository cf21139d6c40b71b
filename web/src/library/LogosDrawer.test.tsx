import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ProductLogoRecord } from "../api/types";
import { deferred } from "../store/testing/fakeStudioClient";
import { makeProductLogo } from "../store/testing/studioFixtures";
import { LibraryPanel } from "./LibraryPanel";
import { dragData, fakeClient, imageFile, resetStudio, testStore, toastTexts } from "./testing/mockedStudio";

vi.mock("../store/useStudioStore", async () => (await import("./testing/mockedStudio")).storeModule());
vi.mock("../api/commandClient", async () => (await import("./testing/mockedStudio")).clientModule());

afterEach(cleanup);

const doubao = makeProductLogo("logo_doubao", { name: "豆包", keywords: ["豆包", "Doubao AI"], isBuiltin: true });
const kimi = makeProductLogo("logo_kimi", { name: "Kimi", keywords: ["Kimi", "月之暗面"] });
const logos = [doubao, kimi];

function showLogos(list: ProductLogoRecord[] = logos) {
  resetStudio({ productLogos: list, activeRailTab: "logos" });
  render(<LibraryPanel />);
}

const input = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
const type = (label: string, value: string) => fireEvent.change(input(label), { target: { value } });
const rowOf = (name: string) => screen.getByRole("img", { name }).parentElement!.parentElement as HTMLElement;
const shownNames = () => screen.queryAllByRole("button", { name: /^编辑产品Logo / }).map((b) => b.getAttribute("aria-label"));

beforeEach(() => resetStudio());

describe("the logos drawer", () => {
  it("counts the logos in its title and shows each with its badge and trigger words", () => {
    showLogos();
    expect(screen.getByRole("heading").textContent).toBe("产品 Logo 图库管理（2）");
    const row = rowOf("豆包");
    expect(within(row).getByText("预置")).toBeTruthy();
    const words = within(row).getByText("触发词：豆包 / Doubao AI");
    expect(words.getAttribute("title")).toBe("豆包, Doubao AI");
    expect(within(rowOf("Kimi")).getByText("自建").className).toContain("lc-amber-chip");
  });

  it.each([
    ["nothing", "", ["编辑产品Logo 豆包", "编辑产品Logo Kimi"]],
    ["spaces only", "   ", ["编辑产品Logo 豆包", "编辑产品Logo Kimi"]],
    ["a name, in another case, with spaces around", "  kIMI ", ["编辑产品Logo Kimi"]],
    ["a trigger word only", "doubao", ["编辑产品Logo 豆包"]],
    ["part of a trigger word", "暗面", ["编辑产品Logo Kimi"]],
  ])("searching %s shows the matching logos", (_case, search, names) => {
    showLogos();
    fireEvent.change(screen.getByPlaceholderText("搜索产品名或触发词…"), { target: { value: search } });
    expect(shownNames()).toEqual(names);
  });

  it("says so when nothing matches", () => {
    showLogos();
    fireEvent.change(screen.getByPlaceholderText("搜索产品名或触发词…"), { target: { value: "无此产品" } });
    expect(screen.getByText("暂无匹配的产品 Logo，可点击上方按钮或拖入图标文件添加。")).toBeTruthy();
  });

  it.each([
    ["added", [doubao], ""],
    ["cancelled", null, "通义"],
  ])("clears the add box only when logos were %s", async (_case, reply, left) => {
    showLogos();
    fakeClient.pickAndAddProductLogo.mockResolvedValue(reply);
    type("新产品Logo名称", "通义");
    type("新产品触发关键词", "通义, 千问");
    fireEvent.click(screen.getByRole("button", { name: "选择图片添加产品Logo" }));
    await act(async () => {});
    expect(fakeClient.pickAndAddProductLogo).toHaveBeenCalledWith("通义", ["通义", "千问"]);
    expect(input("新产品Logo名称").value).toBe(left);
    expect(input("新产品触发关键词").value).toBe(left === "" ? "" : "通义, 千问");
  });
});

describe("editing a logo", () => {
  const startEdit = (name: string) => fireEvent.click(screen.getByRole("button", { name: `编辑产品Logo ${name}` }));

  it("fills the form with the name and the trigger words, focused on the name", () => {
    showLogos();
    startEdit("豆包");
    expect(input("编辑产品Logo名称").value).toBe("豆包");
    expect(document.activeElement).toBe(input("编辑产品Logo名称"));
    expect(input("编辑产品Logo触发词").value).toBe("豆包, Doubao AI");
    fireEvent.click(screen.getByRole("button", { name: "取消" }));
    expect(screen.queryByLabelText("编辑产品Logo名称")).toBeNull();
  });

  it("closes after a save the backend took, and stays open after one it refused", async () => {
    showLogos();
    fakeClient.updateProductLogo.mockRejectedValueOnce({ code: "VALIDATION_ERROR", message: "产品名称不能为空" });
    fakeClient.updateProductLogo.mockResolvedValueOnce([doubao, kimi]);
    startEdit("Kimi");
    type("编辑产品Logo触发词", "Kimi，K2");
    fireEvent.click(screen.getByRole("button", { name: "保存" }));
    await act(async () => {});
    expect(toastTexts()).toEqual(["error:产品名称不能为空"]);
    expect(input("编辑产品Logo触发词").value).toBe("Kimi，K2");

    fireEvent.submit(input("编辑产品Logo名称"));
    await act(async () => {});
    expect(fakeClient.updateProductLogo.mock.calls[1]).toEqual(["logo_kimi", "Kimi", ["Kimi", "K2"]]);
    expect(screen.queryByLabelText("编辑产品Logo名称")).toBeNull();
  });

  it.each([
    ["the edited name", "月之暗面 Kimi", "月之暗面 Kimi"],
    ["the stored name for an emptied one", "", "Kimi"],
  ])("replaces the image under %s and stays in edit mode", async (_case, typed, sent) => {
    showLogos();
    fakeClient.pickAndReplaceProductLogoImage.mockResolvedValue([doubao, kimi]);
    startEdit("Kimi");
    type("编辑产品Logo名称", typed);
    fireEvent.click(screen.getByRole("button", { name: "更换图标文件" }));
    await act(async () => {});
    expect(fakeClient.pickAndReplaceProductLogoImage.mock.calls[0].slice(0, 2)).toEqual(["logo_kimi", sent]);
    expect(input("编辑产品Logo名称").value).toBe(typed);
  });

  it("deletes after a confirmation of its own, built-in logos too", async () => {
    showLogos();
    fakeClient.deleteProductLogo.mockResolvedValue([kimi]);
    fireEvent.click(screen.getByRole("button", { name: "删除产品Logo 豆包" }));
    startEdit("Kimi");
    expect(screen.getByText("确认删除「豆包」Logo？")).toBeTruthy();
    expect(input("编辑产品Logo名称").value).toBe("Kimi");
    fireEvent.click(screen.getByRole("button", { name: "确认删除" }));
    await act(async () => {});
    expect(fakeClient.deleteProductLogo).toHaveBeenCalledWith("logo_doubao");
    expect(toastTexts()).toEqual(["info:已从产品 Logo 库移除该条目"]);
  });
});

describe("image files dropped on the logo list", () => {
  const list = () => screen.getByRole("img", { name: "豆包" }).closest(".p-3") as HTMLElement;

  it("take the copy effect while they hover", () => {
    showLogos();
    const over = dragData([imageFile("a.png")]);
    expect(fireEvent.dragOver(list(), over)).toBe(false);
    expect(over.dataTransfer.dropEffect).toBe("copy");
    expect(fireEvent.dragOver(list(), dragData([], ["text/plain"]))).toBe(true);
  });

  it("import one image under the typed name and trigger words, then clear them", async () => {
    showLogos();
    fakeClient.importProductLogoFile.mockResolvedValue(logos);
    type("新产品Logo名称", "通义");
    type("新产品触发关键词", "千问");
    fireEvent.drop(list(), dragData([imageFile("tongyi.png")]));
    await act(async () => {});
    expect(fakeClient.importProductLogoFile.mock.calls.map(([name, words, file]) => [name, words, file.name])).toEqual([
      ["通义", ["千问"], "tongyi.png"],
    ]);
    expect(input("新产品Logo名称").value).toBe("");
    expect(input("新产品触发关键词").value).toBe("");
  });

  it("import several images one after another, each named after its file", async () => {
    showLogos();
    const first = deferred<ProductLogoRecord[]>();
    fakeClient.importProductLogoFile.mockImplementationOnce(() => first.promise);
    fakeClient.importProductLogoFile.mockRejectedValueOnce({ code: "VALIDATION_ERROR", message: "不支持的图片格式" });
    fakeClient.importProductLogoFile.mockResolvedValueOnce(logos);
    type("新产品Logo名称", "不用");
    const files = [imageFile("甲.png"), imageFile("乙.gif", "image/gif"), imageFile("readme.md", "text/markdown"), imageFile("丙.JPEG", "")];
    fireEvent.drop(list(), dragData(files));
    expect(fakeClient.importProductLogoFile).toHaveBeenCalledTimes(1);
    await act(async () => first.resolve(logos));
    expect(fakeClient.importProductLogoFile.mock.calls.map(([name, , file]) => [name, file.name])).toEqual([
      ["甲", "甲.png"],
      ["乙", "乙.gif"],
      ["丙", "丙.JPEG"],
    ]);
    expect(toastTexts()).toEqual(["success:已添加产品 Logo「甲」", "error:不支持的图片格式", "success:已添加产品 Logo「丙」"]);
    expect(input("新产品Logo名称").value).toBe("");
  });

  it("ignore a drop without images", () => {
    showLogos();
    type("新产品Logo名称", "留着");
    expect(fireEvent.drop(list(), dragData([imageFile("a.pdf", "application/pdf")]))).toBe(true);
    expect(fakeClient.importProductLogoFile).not.toHaveBeenCalled();
    expect(toastTexts()).toEqual([]);
    expect(input("新产品Logo名称").value).toBe("留着");
    expect(testStore.getState().activeDropTarget).toBeNull();
  });
});
