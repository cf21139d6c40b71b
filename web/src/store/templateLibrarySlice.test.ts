import { describe, expect, it } from "vitest";
import type { TemplateLibrarySnapshot } from "../api/types";
import { setUpStore, toastLines } from "./testing/storeHarness";
import { makeLibrary, makeTemplateGroup } from "./testing/studioFixtures";

const defaultGroup = makeTemplateGroup("grp_default");
const techGroup = makeTemplateGroup("grp_tech", { name: "科技号", sortOrder: 1 });

// A store that shows the default group with `count` templates.
function withLibrary(count = 1) {
  const setup = setUpStore();
  const library = makeLibrary([defaultGroup], count);
  setup.store.setState({ templateGroups: library.groups, templates: library.templates });
  return setup;
}

const shown = (store: ReturnType<typeof setUpStore>["store"]): TemplateLibrarySnapshot => ({
  groups: store.getState().templateGroups,
  templates: store.getState().templates,
});

const templateFile = (name: string) => new File([new Uint8Array([1, 2, 3])], name, { type: "image/png" });

describe("template groups", () => {
  it("returns and names the group that was not there before the call", async () => {
    const { client, store } = withLibrary();
    const reply = makeLibrary([defaultGroup, techGroup], 1);
    client.createTemplateGroup.mockResolvedValue(reply);
    await expect(store.getState().createTemplateGroup(" 科技号 ")).resolves.toBe("grp_tech");
    expect(client.createTemplateGroup).toHaveBeenCalledWith(" 科技号 ");
    expect(shown(store)).toEqual(reply);
    expect(toastLines(store)).toEqual(["success:已新建模板分组「科技号」"]);
  });

  it("returns null and names the trimmed text when the reply holds no new group", async () => {
    const { client, store } = withLibrary();
    client.createTemplateGroup.mockResolvedValue(makeLibrary([defaultGroup], 1));
    await expect(store.getState().createTemplateGroup("\u3000科技号 ")).resolves.toBeNull();
    expect(toastLines(store)).toEqual(["success:已新建模板分组「科技号」"]);
  });

  it("returns null on a refusal and keeps the library", async () => {
    const { client, store } = withLibrary();
    const before = shown(store);
    client.createTemplateGroup.mockRejectedValue({ code: "VALIDATION_ERROR", message: "已存在同名分组「科技号」" });
    await expect(store.getState().createTemplateGroup("科技号")).resolves.toBeNull();
    expect(shown(store)).toEqual(before);
    expect(toastLines(store)).toEqual(["error:已存在同名分组「科技号」"]);
  });

  it("renames without a toast and deletes with the toast that says where the templates went", async () => {
    const { client, store } = withLibrary();
    const library = makeLibrary([defaultGroup], 1);
    client.renameTemplateGroup.mockResolvedValue(library);
    client.deleteTemplateGroup.mockResolvedValue(library);
    await expect(store.getState().renameTemplateGroup("grp_tech", "数码")).resolves.toBe(true);
    expect(toastLines(store)).toEqual([]);
    await expect(store.getState().deleteTemplateGroup("grp_tech", true)).resolves.toBe(true);
    await expect(store.getState().deleteTemplateGroup("grp_tech", false)).resolves.toBe(true);
    expect(client.deleteTemplateGroup.mock.calls).toEqual([
      ["grp_tech", true],
      ["grp_tech", false],
    ]);
    expect(toastLines(store)).toEqual(["info:已删除分组及其组内模板", "info:已删除分组，组内模板已自动移回默认分组"]);
  });

  it("keeps the library when the default group cannot be deleted", async () => {
    const { client, store } = withLibrary();
    const before = shown(store);
    client.deleteTemplateGroup.mockRejectedValue({ code: "VALIDATION_ERROR", message: "默认分组不可删除" });
    await expect(store.getState().deleteTemplateGroup("grp_default", false)).resolves.toBe(false);
    expect(shown(store)).toEqual(before);
    expect(toastLines(store)).toEqual(["error:默认分组不可删除"]);
  });
});

describe("importing templates", () => {
  const growthCases: Array<[string, number, string]> = [
    ["counts the growth of the template list", 4, "3"],
    ["reports at least one when the list did not grow", 1, "1"],
  ];

  it.each(growthCases)("from the file dialog %s", async (_name, countAfter, reported) => {
    const { client, store } = withLibrary(1);
    const reply = makeLibrary([defaultGroup], countAfter);
    client.pickAndImportTemplates.mockResolvedValue(reply);
    await expect(store.getState().uploadTemplatesToGroup("grp_default")).resolves.toBe(true);
    expect(shown(store)).toEqual(reply);
    expect(toastLines(store)).toEqual([`success:成功导入 ${reported} 张自定义封面模板`]);
  });

  it("changes nothing and says nothing when the file dialog is cancelled", async () => {
    const { client, store } = withLibrary();
    const before = shown(store);
    client.pickAndImportTemplates.mockResolvedValue(null);
    await expect(store.getState().uploadTemplatesToGroup("grp_default")).resolves.toBe(false);
    expect(shown(store)).toEqual(before);
    expect(toastLines(store)).toEqual([]);
  });

  it("names an uploaded file without its extension, spaces kept", async () => {
    const { client, store } = withLibrary();
    client.importCustomTemplateFile.mockResolvedValue(makeLibrary([defaultGroup], 2));
    const file = templateFile(" 夏日 海报 .final.webp");
    await expect(store.getState().importTemplateFromFile("grp_default", file)).resolves.toBe(true);
    expect(client.importCustomTemplateFile).toHaveBeenCalledWith("grp_default", file);
    expect(toastLines(store)).toEqual(["success:已上传自定义模板「 夏日 海报 .final」"]);
  });

  it("saves dropped paths and names the target group of the reply", async () => {
    const { client, store } = withLibrary(1);
    const reply = makeLibrary([defaultGroup, techGroup], 3, "grp_tech");
    client.importDroppedTemplatesFromPaths.mockResolvedValue(reply);
    const paths = ["/home/me/a.png", "/home/me/b.png"];
    await expect(store.getState().importDroppedTemplatesFromPaths("grp_tech", paths)).resolves.toBe(true);
    expect(client.importDroppedTemplatesFromPaths).toHaveBeenCalledWith("grp_tech", paths);
    expect(toastLines(store)).toEqual(["success:已拖入并保存 2 张封面模板到「科技号」"]);
  });

  it("falls back to the default group's name when the reply does not list the target", async () => {
    const { client, store } = withLibrary(1);
    client.importDroppedTemplatesFromPaths.mockResolvedValue(makeLibrary([defaultGroup], 2));
    await store.getState().importDroppedTemplatesFromPaths("grp_gone", ["/home/me/a.png"]);
    expect(toastLines(store)).toEqual(["success:已拖入并保存 1 张封面模板到「默认分组」"]);
  });

  it("returns false at once for an empty list of paths or files", async () => {
    const { client, store } = withLibrary();
    await expect(store.getState().importDroppedTemplatesFromPaths("grp_default", [])).resolves.toBe(false);
    await expect(store.getState().importDroppedTemplatesFromFiles("grp_default", [])).resolves.toBe(false);
    expect(client.importDroppedTemplatesFromPaths).not.toHaveBeenCalled();
    expect(client.importCustomTemplateFile).not.toHaveBeenCalled();
  });
});

describe("importing dropped template files one by one", () => {
  const refusal = { code: "VALIDATION_ERROR", message: "图片格式不受支持" };

  it("goes on after a refused file and counts the saved ones", async () => {
    const { client, store } = withLibrary(1);
    store.setState({ templateGroups: [defaultGroup, techGroup] });
    const last = makeLibrary([defaultGroup, techGroup], 3, "grp_tech");
    client.importCustomTemplateFile
      .mockResolvedValueOnce(makeLibrary([defaultGroup, techGroup], 2, "grp_tech"))
      .mockRejectedValueOnce(refusal)
      .mockResolvedValueOnce(last);
    const files = [templateFile("a.png"), templateFile("b.png"), templateFile("c.png")];
    await expect(store.getState().importDroppedTemplatesFromFiles("grp_tech", files)).resolves.toBe(true);
    expect(client.importCustomTemplateFile.mock.calls.map(([group, file]) => [group, file.name])).toEqual([
      ["grp_tech", "a.png"],
      ["grp_tech", "b.png"],
      ["grp_tech", "c.png"],
    ]);
    expect(shown(store)).toEqual(last);
    expect(toastLines(store)).toEqual(["error:图片格式不受支持", "success:已拖入并保存 2 张封面模板到「科技号」"]);
  });

  it("names the one saved file when only the second of two is saved", async () => {
    const { client, store } = withLibrary(1);
    client.importCustomTemplateFile
      .mockRejectedValueOnce(refusal)
      .mockResolvedValueOnce(makeLibrary([defaultGroup], 2));
    const files = [templateFile("first.png"), templateFile("第二张 .jpeg")];
    await expect(store.getState().importDroppedTemplatesFromFiles("grp_default", files)).resolves.toBe(true);
    expect(toastLines(store)).toEqual(["error:图片格式不受支持", "success:已保存模板「第二张 」到「默认分组」"]);
  });

  it("returns false and keeps the library when every file is refused", async () => {
    const { client, store } = withLibrary(1);
    const before = shown(store);
    client.importCustomTemplateFile.mockRejectedValue(refusal);
    const files = [templateFile("a.png"), templateFile("b.png")];
    await expect(store.getState().importDroppedTemplatesFromFiles("grp_default", files)).resolves.toBe(false);
    expect(shown(store)).toEqual(before);
    expect(toastLines(store)).toEqual(["error:图片格式不受支持", "error:图片格式不受支持"]);
  });
});

describe("templates", () => {
  it("renames without a toast, moves naming the target and deletes with its toast", async () => {
    const { client, store } = withLibrary();
    const library = makeLibrary([defaultGroup, techGroup], 1, "grp_tech");
    client.renameTemplateItem.mockResolvedValue(library);
    client.moveTemplateItem.mockResolvedValue(library);
    client.deleteTemplateItem.mockResolvedValue(makeLibrary([defaultGroup, techGroup]));
    await expect(store.getState().renameTemplateItem("tpl_custom_1", "新标题")).resolves.toBe(true);
    await expect(store.getState().moveTemplateItem("tpl_custom_1", "grp_tech")).resolves.toBe(true);
    await expect(store.getState().deleteTemplateItem("tpl_custom_1")).resolves.toBe(true);
    expect(client.renameTemplateItem).toHaveBeenCalledWith("tpl_custom_1", "新标题");
    expect(client.moveTemplateItem).toHaveBeenCalledWith("tpl_custom_1", "grp_tech");
    expect(store.getState().templates).toEqual([]);
    expect(toastLines(store)).toEqual(["success:已移动模板至「科技号」", "info:已从模板库移除该封面模板"]);
  });

  it("names the target of a move 目标分组 when the reply does not list it", async () => {
    const { client, store } = withLibrary();
    client.moveTemplateItem.mockResolvedValue(makeLibrary([defaultGroup], 1));
    await store.getState().moveTemplateItem("tpl_custom_1", "grp_gone");
    expect(toastLines(store)).toEqual(["success:已移动模板至「目标分组」"]);
  });

  it("keeps the library when a template no longer exists", async () => {
    const { client, store } = withLibrary();
    const before = shown(store);
    client.deleteTemplateItem.mockRejectedValue({ code: "NOT_FOUND", message: "未找到该模板" });
    await expect(store.getState().deleteTemplateItem("tpl_gone")).resolves.toBe(false);
    expect(shown(store)).toEqual(before);
    expect(toastLines(store)).toEqual(["error:未找到该模板"]);
  });
});
