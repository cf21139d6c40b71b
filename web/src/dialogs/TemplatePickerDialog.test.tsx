import { act, cleanup, createEvent, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { freshPage, toastTexts } from "../frame/testing/mockedPage";
import type { StudioFields } from "../store/studioState";
import { deferred } from "../store/testing/fakeStudioClient";
import {
  makeGeneratorCard,
  makeLibrary,
  makeParams,
  makeSnapshot,
  makeTemplate,
  makeTemplateGroup,
} from "../store/testing/studioFixtures";
import { TemplatePickerDialog } from "./TemplatePickerDialog";

vi.mock("../store/useStudioStore", async () => (await import("../frame/testing/mockedPage")).storeModule());
vi.mock("../api/commandClient", async () => (await import("../frame/testing/mockedPage")).clientModule());

afterEach(cleanup);

const groups = [
  makeTemplateGroup("grp_default", { templateCount: 1 }),
  makeTemplateGroup("grp_food", { name: "美食", templateCount: 2 }),
];
const templates = [
  makeTemplate({ id: "tpl_a", title: "抠图模板", groupId: "grp_default", nativeAspectRatio: "3:4" }),
  makeTemplate({ id: "tpl_b", title: "火锅特写", groupId: "grp_food", nativeAspectRatio: "9:16" }),
  makeTemplate({ id: "tpl_c", title: "甜品", groupId: "grp_food", nativeAspectRatio: "1:1" }),
  makeTemplate({ id: "tpl_d", title: "无主模板", groupId: "grp_gone" }),
];

function openPicker(fields: Partial<StudioFields> = {}) {
  const page = freshPage(
    { templatePickerCardId: "gen_1", templateGroups: groups, templates, ...fields },
    makeSnapshot("proj_a", {
      generatorCards: [makeGeneratorCard("gen_1", { params: makeParams({ mainTitle: "", subTitle: "" }) })],
    }),
  );
  render(<TemplatePickerDialog />);
  return page;
}

const chipLabels = () => within(chipRow()).getAllByRole("button").map((chip) => chip.textContent);
const pressedChips = () =>
  within(chipRow())
    .getAllByRole("button")
    .filter((chip) => chip.getAttribute("aria-pressed") === "true")
    .map((chip) => chip.textContent);
const tileTitles = () =>
  Array.from(document.querySelectorAll(".grid > button"), (tile) => tile.lastElementChild?.firstElementChild?.textContent);
const panel = () => document.querySelector('[data-drop-zone="template-library-modal"]') as HTMLElement;

function chipRow() {
  return screen.getByRole("button", { name: /^全部/ }).parentElement!;
}

function fileDrag(files: File[], types = ["Files"]) {
  return { dataTransfer: { types, files, dropEffect: "none" } };
}

// jsdom has no drag events of its own: the leave event gets the element the pointer moves to.
function dragLeaveTo(element: Element, to: Element) {
  const event = createEvent.dragLeave(element);
  Object.defineProperty(event, "relatedTarget", { value: to });
  fireEvent(element, event);
}

describe("the template picker", () => {
  it("lists every group with its count and every template with its ratio and group", () => {
    openPicker();
    expect(screen.getByRole("dialog", { name: "从精选封面模板库选图" })).toBeTruthy();
    expect(chipLabels()).toEqual(["全部 (4)", "默认分组 (1)", "美食 (2)"]);
    expect(pressedChips()).toEqual(["全部 (4)"]);
    expect(tileTitles()).toEqual(["抠图模板", "火锅特写", "甜品", "无主模板"]);
    const tile = screen.getByText("火锅特写").closest("button")!;
    expect(within(tile).getByText("9:16").className).toContain("pop-sticker");
    expect(within(tile).getByText("美食")).toBeTruthy();
    // A template whose group is gone is shown under the default group's name.
    expect(within(screen.getByText("无主模板").closest("button")!).getByText("默认分组")).toBeTruthy();
    expect(panel()).not.toBeNull();
  });

  it("filters by the chosen group, and shows the empty text for a group without templates", () => {
    const page = openPicker({ templateGroups: [...groups, makeTemplateGroup("grp_empty", { name: "空组" })] });
    fireEvent.click(screen.getByRole("button", { name: "美食 (2)" }));
    expect(page.store.getState().templatePickerModalGroupId).toBe("grp_food");
    expect(pressedChips()).toEqual(["美食 (2)"]);
    expect(tileTitles()).toEqual(["火锅特写", "甜品"]);
    fireEvent.click(screen.getByRole("button", { name: "空组 (0)" }));
    expect(screen.getByText("当前分组暂无封面模板，可点击右上角「上传新模板」导入图片。")).toBeTruthy();
  });

  it("shows all templates for a stored group that no longer exists, and uploads into the default group", async () => {
    const page = openPicker({ templatePickerModalGroupId: "grp_gone" });
    expect(pressedChips()).toEqual(["全部 (4)"]);
    page.client.pickAndImportTemplates.mockResolvedValue(null);
    fireEvent.click(screen.getByRole("button", { name: "上传新模板" }));
    await act(async () => undefined);
    expect(page.client.pickAndImportTemplates).toHaveBeenCalledWith("grp_default");
  });

  it("uploads into the group on show, one file dialog at a time", async () => {
    const page = openPicker({ templatePickerModalGroupId: "grp_food" });
    const picked = deferred<null>();
    page.client.pickAndImportTemplates.mockReturnValue(picked.promise);
    const upload = screen.getByRole("button", { name: "上传新模板" });
    fireEvent.click(upload);
    fireEvent.click(upload);
    expect(page.client.pickAndImportTemplates).toHaveBeenCalledTimes(1);
    expect(page.client.pickAndImportTemplates).toHaveBeenCalledWith("grp_food");
    await act(async () => picked.resolve(null));
    fireEvent.click(upload);
    expect(page.client.pickAndImportTemplates).toHaveBeenCalledTimes(2);
  });

  it("puts a chosen template into the card and then closes", async () => {
    const page = openPicker();
    page.client.updateGeneratorCard.mockImplementation(async (cardId, workflowId, params) =>
      makeGeneratorCard(cardId, { workflowId, params }),
    );
    fireEvent.click(screen.getByText("火锅特写").closest("button")!);
    await act(async () => undefined);
    const [, , params] = page.client.updateGeneratorCard.mock.calls[0];
    expect(params).toMatchObject({ refImageSource: "/builtin/templates/tpl_cutout_001.webp", refTemplateTitle: "火锅特写" });
    expect(page.store.getState().templatePickerCardId).toBeNull();
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it.each([
    ["Escape", () => fireEvent.keyDown(window, { key: "Escape" })],
    ["its close button", () => fireEvent.click(screen.getByRole("button", { name: "关闭模板选择窗" }))],
  ])("closes on %s, not on a backdrop click", (_, close) => {
    const page = openPicker();
    fireEvent.mouseDown(screen.getByRole("dialog"));
    fireEvent.click(screen.getByRole("dialog"));
    expect(page.store.getState().templatePickerCardId).toBe("gen_1");
    close();
    expect(page.store.getState().templatePickerCardId).toBeNull();
  });
});

describe("files dragged onto the picker", () => {
  const png = new File([new Uint8Array([137, 80, 78, 71])], "火锅.PNG", { type: "" });
  const pdf = new File([new Uint8Array([37, 80, 68, 70])], "menu.pdf", { type: "application/pdf" });

  it("highlights the panel with the target group while a file drag is over it, and clears on leaving", () => {
    const page = openPicker({ templatePickerModalGroupId: "grp_food" });
    const over = fireEvent.dragOver(panel(), fileDrag([png]));
    expect(over).toBe(false);
    expect(page.store.getState().activeDropTarget).toEqual({ zone: "template-library-modal" });
    expect(screen.getByText("松手自动保存至模板库")).toBeTruthy();
    expect(screen.getByText("目标分组：「美食」")).toBeTruthy();

    // Moving within the panel keeps the highlight; leaving it ends it.
    dragLeaveTo(panel(), screen.getByText("火锅特写"));
    expect(page.store.getState().activeDropTarget).not.toBeNull();
    dragLeaveTo(panel(), document.body);
    expect(page.store.getState().activeDropTarget).toBeNull();
    expect(screen.queryByText("松手自动保存至模板库")).toBeNull();
  });

  it("names the default group as the target while all groups are shown", () => {
    openPicker();
    fireEvent.dragOver(panel(), fileDrag([png]));
    expect(screen.getByText("目标分组：「默认分组」")).toBeTruthy();
  });

  it("imports dropped images into the target group and stays open", async () => {
    const page = openPicker({ templatePickerModalGroupId: "grp_food" });
    page.client.importCustomTemplateFile.mockResolvedValue(makeLibrary(groups, 1, "grp_food"));
    fireEvent.dragOver(panel(), fileDrag([png, pdf]));
    const drop = fireEvent.drop(panel(), fileDrag([png, pdf]));
    expect(drop).toBe(false);
    expect(page.store.getState().activeDropTarget).toBeNull();
    await act(async () => undefined);
    expect(page.client.importCustomTemplateFile.mock.calls).toEqual([["grp_food", png]]);
    expect(page.store.getState().templatePickerCardId).toBe("gen_1");
    expect(toastTexts()).toEqual(["success:已保存模板「火锅」到「美食」"]);
  });

  it("says which files it takes when none is an image", () => {
    const page = openPicker();
    fireEvent.drop(panel(), fileDrag([pdf]));
    expect(toastTexts()).toEqual(["info:当前仅支持拖入 PNG / JPG / WebP 格式的图片文件"]);
    expect(page.client.importCustomTemplateFile).not.toHaveBeenCalled();
  });

  it("lets a template dragged from the drawer pass", () => {
    const page = openPicker();
    const templateDrag = fileDrag([], ["application/lumacrest-template-id", "text/plain"]);
    expect(fireEvent.dragOver(panel(), templateDrag)).toBe(true);
    expect(fireEvent.drop(panel(), templateDrag)).toBe(true);
    expect(page.store.getState().activeDropTarget).toBeNull();
    expect(toastTexts()).toEqual([]);
  });
});
