import { act, cleanup, createEvent, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { TemplateGroup } from "../api/types";
import { deferred } from "../store/testing/fakeStudioClient";
import { makeLibrary, makeSnapshot, makeTemplate, makeTemplateGroup } from "../store/testing/studioFixtures";
import { LibraryPanel } from "./LibraryPanel";
import { dragData, fakeClient, imageFile, resetStudio, testStore, toastTexts } from "./testing/mockedStudio";

vi.mock("../store/useStudioStore", async () => (await import("./testing/mockedStudio")).storeModule());
vi.mock("../api/commandClient", async () => (await import("./testing/mockedStudio")).clientModule());

afterEach(cleanup);

const defaultGroup = makeTemplateGroup("grp_default", { templateCount: 1 });
const techGroup = makeTemplateGroup("grp_tech", { name: "科技号", templateCount: 2, sortOrder: 1 });
const emptyGroup = makeTemplateGroup("grp_empty", { name: "空组", templateCount: 0, sortOrder: 2 });
const templates = [
  makeTemplate({ id: "tpl_a", title: "默认模板", groupId: "grp_default" }),
  makeTemplate({ id: "tpl_b", title: "科技一", groupId: "grp_tech", nativeAspectRatio: "16:9" }),
  makeTemplate({ id: "tpl_c", title: "科技二", groupId: "grp_tech" }),
];

function showLibrary(selected = "grp_default", groups: TemplateGroup[] = [defaultGroup, techGroup, emptyGroup]) {
  resetStudio({ templateGroups: groups, templates, selectedTemplateGroupId: selected });
  render(<LibraryPanel />);
}

const chipTexts = () => screen.getAllByRole("button").filter((button) => /\(\d+\)$/.test(button.textContent ?? ""));

const pressedChip = () => chipTexts().find((chip) => chip.getAttribute("aria-pressed") === "true")?.textContent;

const tileTitles = () => screen.queryAllByRole("button", { name: /^(默认模板|科技一|科技二)$/ }).map((b) => b.textContent);

const groupBox = () => screen.queryByText(/^当前分组：/)?.textContent ?? null;

beforeEach(() => resetStudio());

// The library as the backend returns it after a change that kept every template.
const libraryReply = (groups: TemplateGroup[] = [defaultGroup, techGroup, emptyGroup]) => ({ groups, templates });

// jsdom has no DragEvent: the pointer's next element is set on a plain event.
function dragLeaveTo(element: HTMLElement, next: Element) {
  const event = createEvent.dragLeave(element);
  Object.defineProperty(event, "relatedTarget", { value: next });
  fireEvent(element, event);
}

describe("template groups", () => {
  it("lists every group with its count after the chip of all templates", () => {
    showLibrary();
    expect(chipTexts().map((chip) => chip.textContent)).toEqual(["全部 (3)", "默认分组 (1)", "科技号 (2)", "空组 (0)"]);
    expect(pressedChip()).toBe("默认分组 (1)");
    expect(tileTitles()).toEqual(["默认模板"]);
  });

  it.each([
    ["a real group", "grp_tech", [defaultGroup, techGroup], "科技号 (2)", "当前分组：科技号", ["科技一", "科技二"]],
    ["every group", "all", [defaultGroup, techGroup], "全部 (3)", null, ["默认模板", "科技一", "科技二"]],
    ["a vanished group falls back to the first", "grp_gone", [techGroup, defaultGroup], "科技号 (2)", "当前分组：科技号", ["科技一", "科技二"]],
    ["no group at all shows every template", "grp_gone", [], "全部 (3)", null, ["默认模板", "科技一", "科技二"]],
  ])("shows %s", (_case, selected, groups, chip, box, titles) => {
    showLibrary(selected, groups);
    expect(pressedChip()).toBe(chip);
    expect(groupBox()).toBe(box);
    expect(tileTitles()).toEqual(titles);
  });

  it("shows the empty text for a group without templates", () => {
    showLibrary("grp_empty");
    expect(tileTitles()).toEqual([]);
    expect(screen.getByText("当前分组暂无模板。点击上方「上传自定义模板」或直接拖入图片即可添加。")).toBeTruthy();
  });

  it.each([
    ["the shown group", "grp_tech", [defaultGroup, techGroup], "grp_tech"],
    ["the default group while all are shown", "all", [defaultGroup, techGroup], "grp_default"],
    ["the first group for a vanished selection", "grp_gone", [techGroup, defaultGroup], "grp_tech"],
  ])("uploads into %s", (_case, selected, groups, target) => {
    showLibrary(selected, groups);
    fakeClient.pickAndImportTemplates.mockResolvedValue(null);
    fireEvent.click(screen.getByRole("button", { name: "上传自定义封面模板" }));
    expect(fakeClient.pickAndImportTemplates).toHaveBeenCalledWith(target);
  });

  it("selects a chip's group and closes a group deletion being confirmed", () => {
    showLibrary("grp_tech");
    fireEvent.click(screen.getByRole("button", { name: "删除当前自定义分组" }));
    expect(screen.getByText("分组「科技号」内有 2 张模板，请选择删除方式：")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "全部 (3)" }));
    expect(testStore.getState().selectedTemplateGroupId).toBe("all");
    fireEvent.click(screen.getByRole("button", { name: "科技号 (2)" }));
    expect(groupBox()).toBe("当前分组：科技号");
  });

  it("offers no deletion of the default group", () => {
    showLibrary("grp_default");
    expect(screen.getByRole("button", { name: "重命名当前分组" })).toBeTruthy();
    expect(screen.queryByRole("button", { name: "删除当前自定义分组" })).toBeNull();
  });
});

describe("a new group", () => {
  const openForm = () => {
    fireEvent.click(screen.getByRole("button", { name: "新建模板分组" }));
    return screen.getByPlaceholderText("输入新分组名称（如：科技号）…") as HTMLInputElement;
  };

  it("is created, selected, and the form closes empty", async () => {
    showLibrary();
    const created = makeTemplateGroup("grp_new", { name: "美妆号" });
    fakeClient.createTemplateGroup.mockResolvedValue(makeLibrary([defaultGroup, techGroup, created]));
    const input = openForm();
    expect(document.activeElement).toBe(input);
    fireEvent.change(input, { target: { value: " 美妆号 " } });
    fireEvent.click(screen.getByRole("button", { name: "确定" }));
    await act(async () => {});
    expect(fakeClient.createTemplateGroup).toHaveBeenCalledWith(" 美妆号 ");
    expect(testStore.getState().selectedTemplateGroupId).toBe("grp_new");
    expect(screen.queryByPlaceholderText("输入新分组名称（如：科技号）…")).toBeNull();
    expect(openForm().value).toBe("");
  });

  it("keeps the form and its text when the name is refused, and sends nothing for a blank name", async () => {
    showLibrary();
    fakeClient.createTemplateGroup.mockRejectedValue({ code: "VALIDATION_ERROR", message: "分组名称已存在" });
    const input = openForm();
    fireEvent.change(input, { target: { value: "   " } });
    fireEvent.submit(input);
    expect(fakeClient.createTemplateGroup).not.toHaveBeenCalled();

    fireEvent.change(input, { target: { value: "科技号" } });
    fireEvent.submit(input);
    await act(async () => {});
    expect(toastTexts()).toEqual(["error:分组名称已存在"]);
    expect((screen.getByPlaceholderText("输入新分组名称（如：科技号）…") as HTMLInputElement).value).toBe("科技号");
    expect(testStore.getState().selectedTemplateGroupId).toBe("grp_default");
  });

  it("closes and forgets its text on Escape, and toggles with its button", () => {
    showLibrary();
    fireEvent.change(openForm(), { target: { value: "半截" } });
    fireEvent.keyDown(screen.getByPlaceholderText("输入新分组名称（如：科技号）…"), { key: "Escape" });
    expect(screen.queryByPlaceholderText("输入新分组名称（如：科技号）…")).toBeNull();
    expect(openForm().value).toBe("");
    fireEvent.click(screen.getByRole("button", { name: "新建模板分组" }));
    expect(screen.queryByPlaceholderText("输入新分组名称（如：科技号）…")).toBeNull();
  });
});

describe("renaming a group", () => {
  const startRename = () => {
    fireEvent.click(screen.getByRole("button", { name: "重命名当前分组" }));
    return screen.getByLabelText("编辑分组名称") as HTMLInputElement;
  };

  it.each([
    ["Enter with a new name", "数码号", "enter", [["grp_tech", "数码号"]]],
    ["Enter with spaces around the name", "  数码号  ", "enter", [["grp_tech", "数码号"]]],
    ["Enter with the same name", "科技号", "enter", []],
    ["Enter with spaces only", "   ", "enter", []],
    ["Escape", "数码号", "escape", []],
    ["a blur", "数码号", "blur", [["grp_tech", "数码号"]]],
  ])("calls the backend as it should on %s", async (_case, text, how, calls) => {
    showLibrary("grp_tech");
    fakeClient.renameTemplateGroup.mockResolvedValue(makeLibrary([defaultGroup, techGroup]));
    const input = startRename();
    expect(input.value).toBe("科技号");
    expect(document.activeElement).toBe(input);
    fireEvent.change(input, { target: { value: text } });
    if (how === "enter") fireEvent.submit(input);
    if (how === "escape") fireEvent.keyDown(input, { key: "Escape" });
    // Whatever ended the rename, the field then loses focus.
    fireEvent.blur(input);
    await act(async () => {});
    expect(fakeClient.renameTemplateGroup.mock.calls).toEqual(calls);
    expect(screen.queryByLabelText("编辑分组名称")).toBeNull();
    expect(groupBox()).toBe("当前分组：科技号");
  });

  it("keeps Escape from reaching the handlers around it", () => {
    showLibrary("grp_tech");
    const outside = vi.fn();
    window.addEventListener("keydown", outside);
    fireEvent.keyDown(startRename(), { key: "Escape" });
    window.removeEventListener("keydown", outside);
    expect(outside).not.toHaveBeenCalled();
  });

  it("commits on a blur after a rename that Enter ended earlier", () => {
    showLibrary("grp_tech");
    fakeClient.renameTemplateGroup.mockResolvedValue(makeLibrary([defaultGroup, techGroup]));
    // Enter unmounts the field before any blur, so the skip flag stays set...
    fireEvent.submit(Object.assign(startRename(), { value: "" }));
    // ...and the next rename clears it: its blur commits.
    const input = startRename();
    fireEvent.change(input, { target: { value: "数码号" } });
    fireEvent.blur(input);
    expect(fakeClient.renameTemplateGroup.mock.calls).toEqual([["grp_tech", "数码号"]]);
  });
});

describe("deleting a group", () => {
  it.each([
    ["moving its templates", "仅删除分组（组内模板自动移回默认分组）", false, "info:已删除分组，组内模板已自动移回默认分组"],
    ["with its templates", "连同组内模板一并删除", true, "info:已删除分组及其组内模板"],
  ])("of a group with templates, %s, then shows the default group", async (_case, choice, withTemplates, toast) => {
    showLibrary("grp_tech");
    fakeClient.deleteTemplateGroup.mockResolvedValue(makeLibrary([defaultGroup]));
    fireEvent.click(screen.getByRole("button", { name: "删除当前自定义分组" }));
    fireEvent.click(screen.getByRole("button", { name: choice }));
    // The confirmation closes at once.
    expect(screen.queryByRole("button", { name: choice })).toBeNull();
    await act(async () => {});
    expect(fakeClient.deleteTemplateGroup).toHaveBeenCalledWith("grp_tech", withTemplates);
    expect(testStore.getState().selectedTemplateGroupId).toBe("grp_default");
    expect(toastTexts()).toEqual([toast]);
  });

  it("of an empty group asks once and deletes without templates", async () => {
    showLibrary("grp_empty");
    fakeClient.deleteTemplateGroup.mockResolvedValue(makeLibrary([defaultGroup, techGroup]));
    fireEvent.click(screen.getByRole("button", { name: "删除当前自定义分组" }));
    expect(screen.getByText("确认删除空分组「空组」？")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "连同组内模板一并删除" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "确认删除" }));
    await act(async () => {});
    expect(fakeClient.deleteTemplateGroup).toHaveBeenCalledWith("grp_empty", false);
  });

  it("keeps the selection when the backend refuses, and cancels without a call", async () => {
    showLibrary("grp_tech");
    fakeClient.deleteTemplateGroup.mockRejectedValue({ code: "NOT_FOUND", message: "分组不存在" });
    fireEvent.click(screen.getByRole("button", { name: "删除当前自定义分组" }));
    fireEvent.click(screen.getByRole("button", { name: "取消" }));
    expect(fakeClient.deleteTemplateGroup).not.toHaveBeenCalled();
    expect(groupBox()).toBe("当前分组：科技号");

    fireEvent.click(screen.getByRole("button", { name: "删除当前自定义分组" }));
    fireEvent.click(screen.getByRole("button", { name: "连同组内模板一并删除" }));
    await act(async () => {});
    expect(testStore.getState().selectedTemplateGroupId).toBe("grp_tech");
    expect(toastTexts()).toEqual(["error:分组不存在"]);
  });
});

describe("template tiles", () => {
  const tileOf = (title: string) => screen.getByRole("img", { name: title }).closest("div[draggable]") as HTMLElement;

  it("put a card from the template on the open canvas from the image or the title", async () => {
    showLibrary("grp_tech");
    testStore.setState({ activeProject: makeSnapshot("proj_a") });
    fakeClient.createGeneratorCard.mockRejectedValue({ code: "X", message: "拒绝" });
    fireEvent.click(screen.getByRole("img", { name: "科技一" }));
    fireEvent.click(screen.getByRole("button", { name: "科技二" }));
    await act(async () => {});
    const calls = fakeClient.createGeneratorCard.mock.calls.map((call) => [call[0], call[2], call[3], call[4].refTemplateTitle]);
    expect(calls).toEqual([
      ["proj_a", null, null, "科技一"],
      ["proj_a", null, null, "科技二"],
    ]);
  });

  it("show the ratio sticker, the image through the resolver, and the move select with every group", () => {
    showLibrary("grp_tech");
    const tile = tileOf("科技一");
    expect(within(tile).getByText("16:9").className).toContain("pop-sticker");
    expect((within(tile).getByRole("img") as HTMLImageElement).getAttribute("src")).toBe(
      "/builtin/templates/tpl_cutout_001.webp",
    );
    const select = within(tile).getByLabelText("移动模板 科技一 到其他分组") as HTMLSelectElement;
    expect(Array.from(select.options).map((option) => option.text)).toEqual([
      "分组：默认分组",
      "分组：科技号",
      "分组：空组",
    ]);
    expect(select.value).toBe("grp_tech");
  });

  it("move to the group chosen", async () => {
    showLibrary("grp_tech");
    fakeClient.moveTemplateItem.mockResolvedValue(libraryReply());
    fireEvent.change(screen.getByLabelText("移动模板 科技一 到其他分组"), { target: { value: "grp_empty" } });
    await act(async () => {});
    expect(fakeClient.moveTemplateItem).toHaveBeenCalledWith("tpl_b", "grp_empty");
    expect(toastTexts()).toEqual(["success:已移动模板至「空组」"]);
  });

  it("rename once on Enter, never on Escape, and cannot be dragged meanwhile", async () => {
    showLibrary("grp_tech");
    fakeClient.renameTemplateItem.mockResolvedValue(libraryReply());
    const tile = tileOf("科技一");
    fireEvent.click(within(tile).getByRole("button", { name: "重命名模板" }));
    const input = screen.getByLabelText("编辑模板名称") as HTMLInputElement;
    expect(input.value).toBe("科技一");
    expect(tile.getAttribute("draggable")).toBe("false");
    fireEvent.change(input, { target: { value: "科技一号" } });
    fireEvent.submit(input);
    fireEvent.blur(input);
    await act(async () => {});
    expect(fakeClient.renameTemplateItem.mock.calls).toEqual([["tpl_b", "科技一号"]]);
    expect(tile.getAttribute("draggable")).toBe("true");

    fireEvent.click(within(tile).getByRole("button", { name: "重命名模板" }));
    const again = screen.getByLabelText("编辑模板名称");
    fireEvent.change(again, { target: { value: "不要" } });
    fireEvent.keyDown(again, { key: "Escape" });
    fireEvent.blur(again);
    expect(fakeClient.renameTemplateItem).toHaveBeenCalledTimes(1);
  });

  it("delete after their own confirmation, each tile in its own state", async () => {
    showLibrary("grp_tech");
    fakeClient.deleteTemplateItem.mockResolvedValue(libraryReply());
    fireEvent.click(within(tileOf("科技一")).getByRole("button", { name: "删除模板" }));
    fireEvent.click(within(tileOf("科技二")).getByRole("button", { name: "重命名模板" }));
    // Renaming one tile leaves the other's confirmation open.
    expect(within(tileOf("科技一")).getByText("确认删除此模板？")).toBeTruthy();
    expect(screen.getByLabelText("编辑模板名称")).toBeTruthy();

    fireEvent.click(within(tileOf("科技一")).getByRole("button", { name: "确认删除" }));
    expect(within(tileOf("科技一")).queryByText("确认删除此模板？")).toBeNull();
    await act(async () => {});
    expect(fakeClient.deleteTemplateItem).toHaveBeenCalledWith("tpl_b");
    expect(toastTexts()).toContain("info:已从模板库移除该封面模板");
  });

  it("drag their id as a copy under the template type", () => {
    showLibrary("grp_tech");
    const drag = dragData();
    fireEvent.dragStart(tileOf("科技二"), drag);
    expect(drag.dataTransfer.stored).toEqual({ "application/lumacrest-template-id": "tpl_c" });
    expect(drag.dataTransfer.effectAllowed).toBe("copy");
  });
});

describe("files dragged onto the template library", () => {
  const drawer = () => screen.getByRole("heading", { name: "精选爆款封面模板库" }).closest("[data-drop-zone]") as HTMLElement;

  it("light the library and show the target group while they hover, and a template drag does not", () => {
    showLibrary("all");
    fireEvent.dragOver(drawer(), dragData([], ["application/lumacrest-template-id"]));
    expect(testStore.getState().activeDropTarget).toBeNull();

    const files = dragData([imageFile("a.png")]);
    fireEvent.dragOver(drawer(), files);
    expect(files.dataTransfer.dropEffect).toBe("copy");
    expect(testStore.getState().activeDropTarget).toEqual({ zone: "template-library" });
    const overlay = screen.getByLabelText("松手保存到模板库提示");
    expect(overlay.textContent).toBe("松手自动保存至模板库目标分组：「默认分组」");

    // Moving onto a child of the drawer is no leave; leaving the drawer is.
    dragLeaveTo(drawer(), screen.getByRole("button", { name: "上传自定义封面模板" }));
    expect(testStore.getState().activeDropTarget).toEqual({ zone: "template-library" });
    dragLeaveTo(drawer(), document.body);
    expect(testStore.getState().activeDropTarget).toBeNull();
  });

  it("name the default group in the overlay when no group with its id is held", () => {
    showLibrary("all", [techGroup]);
    act(() => testStore.getState().setActiveDropTarget({ zone: "template-library" }));
    expect(screen.getByText("目标分组：「默认分组」")).toBeTruthy();
  });

  it("import only the images, one by one, into the shown group", async () => {
    showLibrary("grp_tech");
    const reply = deferred<ReturnType<typeof makeLibrary>>();
    fakeClient.importCustomTemplateFile.mockImplementationOnce(() => reply.promise);
    fakeClient.importCustomTemplateFile.mockResolvedValue(makeLibrary([defaultGroup, techGroup]));
    act(() => testStore.getState().setActiveDropTarget({ zone: "template-library" }));
    const files = [imageFile("一.PNG", ""), imageFile("notes.txt", "text/plain"), imageFile("scan", "image/webp")];
    fireEvent.drop(drawer(), dragData(files));
    expect(testStore.getState().activeDropTarget).toBeNull();
    expect(fakeClient.importCustomTemplateFile.mock.calls.map(([group, file]) => [group, file.name])).toEqual([
      ["grp_tech", "一.PNG"],
    ]);
    await act(async () => reply.resolve(makeLibrary([defaultGroup, techGroup])));
    expect(fakeClient.importCustomTemplateFile.mock.calls.map(([, file]) => file.name)).toEqual(["一.PNG", "scan"]);
    expect(toastTexts()).toEqual(["success:已拖入并保存 2 张封面模板到「科技号」"]);
  });

  it("say which files they take when none is an image", () => {
    showLibrary();
    fireEvent.drop(drawer(), dragData([imageFile("report.pdf", "application/pdf")]));
    expect(toastTexts()).toEqual(["info:当前仅支持拖入 PNG / JPG / WebP 格式的图片文件"]);
    expect(fakeClient.importCustomTemplateFile).not.toHaveBeenCalled();
  });

  it("open the templates drawer when dropped on its tab while another drawer is open", async () => {
    showLibrary("grp_gone", [techGroup, defaultGroup]);
    fakeClient.importCustomTemplateFile.mockResolvedValue(makeLibrary([techGroup, defaultGroup]));
    fireEvent.click(screen.getByRole("button", { name: "产品Logo" }));
    const tab = screen.getByRole("button", { name: "精选模板" });
    fireEvent.dragOver(tab, dragData([imageFile("a.webp", "image/webp")]));
    expect(testStore.getState().activeDropTarget).toEqual({ zone: "template-library" });
    fireEvent.drop(tab, dragData([imageFile("a.webp", "image/webp")]));
    await act(async () => {});
    expect(testStore.getState()).toMatchObject({ activeRailTab: "templates", drawerOpen: true, activeDropTarget: null });
    expect(fakeClient.importCustomTemplateFile.mock.calls[0][0]).toBe("grp_tech");
    expect(toastTexts()).toEqual(["success:已保存模板「a」到「科技号」"]);
  });

  it("leave a page drag that carries no files to others", () => {
    showLibrary();
    const drop = fireEvent.drop(drawer(), dragData([], ["text/plain"]));
    expect(drop).toBe(true);
    expect(toastTexts()).toEqual([]);
  });
});
