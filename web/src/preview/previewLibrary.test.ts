import { afterEach, describe, expect, it, vi } from "vitest";
import type { PreviewBackendApi } from "./previewBackendApi";
import {
  BUILTIN_TEMPLATE_ROWS,
  RANDOM_CHAR,
  START_MILLIS,
  START_SECONDS,
  refusalOf,
  startPreview,
} from "./previewBackendFixture";
import { createDemoWorkspace } from "./demoWorkspace";
import { createPreviewClock } from "./previewClock";
import {
  addCustomTemplate,
  createTemplateGroup,
  deleteTemplateGroup,
  deleteTemplateItem,
  librarySnapshot,
  moveTemplateItem,
  seedBuiltinTemplatesIfEmpty,
} from "./previewLibrary";

afterEach(() => {
  vi.useRealTimers();
});

const kGroupId = `grp_${START_MILLIS}_${RANDOM_CHAR.repeat(3)}`;

async function groupIds(backend: PreviewBackendApi): Promise<string[]> {
  return (await backend.loadTemplateLibrary()).groups.map((group) => group.id);
}

function templateGroupsOf(library: Awaited<ReturnType<PreviewBackendApi["loadTemplateLibrary"]>>) {
  return Object.fromEntries(library.templates.map((template) => [template.id, template.groupId]));
}

describe("seeding the built-in templates", () => {
  it("skips a template deleted before the first seeding, keeping the others' times", () => {
    const workspace = createDemoWorkspace();
    workspace.deletedBuiltinTemplateIds.add("tpl_cutout_002");

    seedBuiltinTemplatesIfEmpty(workspace, BUILTIN_TEMPLATE_ROWS);
    expect(workspace.templates.map((template) => [template.id, template.createdAt])).toEqual([
      ["tpl_cutout_001", 1_764_000_006],
      ["tpl_cutout_003", 1_764_000_004],
      ["tpl_cutout_004", 1_764_000_003],
      ["tpl_cutout_005", 1_764_000_002],
      ["tpl_cutout_006", 1_764_000_001],
    ]);
    expect(librarySnapshot(workspace).groups[0].templateCount).toBe(5);
  });

  it("remembers built-in templates deleted alone or with their group, never custom ones", () => {
    const workspace = createDemoWorkspace();
    const clock = createPreviewClock({ now: () => START_MILLIS, random: () => 0.5 });
    seedBuiltinTemplatesIfEmpty(workspace, BUILTIN_TEMPLATE_ROWS);
    createTemplateGroup(workspace, clock, "旅行");
    moveTemplateItem(workspace, "tpl_cutout_003", kGroupId);
    addCustomTemplate(workspace, clock, kGroupId, "我的模板", "data:x");

    deleteTemplateGroup(workspace, kGroupId, true);
    deleteTemplateItem(workspace, "tpl_cutout_005");
    deleteTemplateGroup(workspace, "grp_missing", true);
    expect([...workspace.deletedBuiltinTemplateIds]).toEqual(["tpl_cutout_003", "tpl_cutout_005"]);
  });

  it("reads missing example titles as empty and a missing effect as keep_original", () => {
    const workspace = createDemoWorkspace();
    const { example_main_title, example_sub_title, default_pop_fx, ...bare } = BUILTIN_TEMPLATE_ROWS[0];
    void [example_main_title, example_sub_title, default_pop_fx];

    seedBuiltinTemplatesIfEmpty(workspace, [bare, { ...bare, template_id: "tpl_nulls", example_main_title: null }]);
    for (const template of workspace.templates) {
      expect(template).toMatchObject({ exampleMainTitle: "", exampleSubTitle: "", defaultPopFx: "keep_original" });
    }
  });
});

describe("template groups", () => {
  it("are added last, named by the trimmed name cut to 24 characters", async () => {
    const backend = startPreview();
    const name = "😀".repeat(20) + "干货教程专区";

    const library = await backend.createTemplateGroup(`  ${name}  `);
    expect(library.groups[1]).toEqual({
      id: kGroupId,
      name: "😀".repeat(20) + "干货教程",
      sortOrder: 1,
      isDefault: false,
      templateCount: 0,
      createdAt: START_SECONDS,
    });
    vi.setSystemTime(START_MILLIS + 1);
    expect((await backend.createTemplateGroup("第三组")).groups[2].sortOrder).toBe(2);
  });

  it.each([
    ["a blank name", "   ", "请输入分组名称"],
    ["the default group's name", "默认分组", "已存在同名分组「默认分组」"],
    ["a taken name in other letter case", "  travel VLOG ", "已存在同名分组「travel VLOG」"],
    ["a name that is taken once cut", "Travel Vlog" + "x".repeat(13) + "more", "已存在同名分组「Travel Vlog" + "x".repeat(13) + "」"],
  ])("refuse %s", async (_case, name, message) => {
    const backend = startPreview();
    await backend.createTemplateGroup("Travel Vlog" + "x".repeat(13));
    await backend.createTemplateGroup("Travel Vlog");

    expect(await refusalOf(backend.createTemplateGroup(name))).toEqual({ code: "VALIDATION_ERROR", message });
    expect(await groupIds(backend)).toHaveLength(3);
  });

  it("are renamed to the trimmed, cut name, a taken one included", async () => {
    const backend = startPreview();
    await backend.createTemplateGroup("旅行");

    const library = await backend.renameTemplateGroup(kGroupId, "  默认分组" + "长".repeat(30));
    expect(library.groups[1].name).toBe("默认分组" + "长".repeat(20));
    expect((await backend.renameTemplateGroup("grp_default", "我的默认")).groups[0].name).toBe("我的默认");
  });

  it.each([
    ["a blank name", "grp_default", " ", { code: "VALIDATION_ERROR", message: "分组名称不能为空" }],
    ["a missing group", "grp_missing", "新名", { code: "NOT_FOUND", message: "未找到目标模板分组" }],
    ["a blank name of a missing group", "grp_missing", "", { code: "VALIDATION_ERROR", message: "分组名称不能为空" }],
  ])("refuse renaming with %s", async (_case, groupId, name, refusal) => {
    expect(await refusalOf(startPreview().renameTemplateGroup(groupId, name))).toEqual(refusal);
  });

  it.each([true, false])("refuse deleting the default group (deleteTemplates %s)", async (deleteTemplates) => {
    const backend = startPreview();

    expect(await refusalOf(backend.deleteTemplateGroup("grp_default", deleteTemplates))).toEqual({
      code: "VALIDATION_ERROR",
      message: "默认分组不可删除",
    });
    expect((await backend.loadTemplateLibrary()).templates).toHaveLength(6);
  });

  it("deleted without their templates hand them to the default group", async () => {
    const backend = startPreview();
    await backend.createTemplateGroup("旅行");
    await backend.moveTemplateItem("tpl_cutout_003", kGroupId);
    await backend.addCustomTemplate(kGroupId, "我的模板", "data:image/png;base64,AA");

    const moved = await backend.loadTemplateLibrary();
    expect(moved.groups.map((group) => group.templateCount)).toEqual([5, 2]);

    const library = await backend.deleteTemplateGroup(kGroupId, false);
    expect(library.groups).toEqual([expect.objectContaining({ id: "grp_default", templateCount: 7 })]);
    expect(new Set(Object.values(templateGroupsOf(library)))).toEqual(new Set(["grp_default"]));
  });

  it("deleted with their templates remove them all", async () => {
    const backend = startPreview();
    await backend.createTemplateGroup("旅行");
    await backend.moveTemplateItem("tpl_cutout_003", kGroupId);
    await backend.addCustomTemplate(kGroupId, "我的模板", "data:image/png;base64,AA");

    const library = await backend.deleteTemplateGroup(kGroupId, true);
    expect(library.groups.map((group) => [group.id, group.templateCount])).toEqual([["grp_default", 5]]);
    expect(library.templates.map((template) => template.id)).not.toContain("tpl_cutout_003");
    expect(library.templates.every((template) => template.isBuiltin)).toBe(true);
  });

  it("deleting a missing group is not refused", async () => {
    const backend = startPreview();

    expect(await backend.deleteTemplateGroup("grp_missing", true)).toEqual(await backend.loadTemplateLibrary());
  });
});

describe("custom templates", () => {
  it("are put first, in the named group", async () => {
    const backend = startPreview();
    await backend.createTemplateGroup("旅行");

    const library = await backend.addCustomTemplate(kGroupId, "  海边日落  ", "data:image/webp;base64,AA", "16:9");
    expect(library.templates[0]).toEqual({
      id: `tpl_custom_${START_MILLIS}_${RANDOM_CHAR.repeat(4)}`,
      groupId: kGroupId,
      title: "海边日落",
      nativeAspectRatio: "16:9",
      localAssetPath: "data:image/webp;base64,AA",
      recommendedWorkflowId: "viral_cover_recreate_v1",
      exampleMainTitle: "",
      exampleSubTitle: "",
      defaultPopFx: "keep_original",
      isBuiltin: false,
      createdAt: START_SECONDS,
      updatedAt: START_SECONDS,
    });
    expect(library.templates).toHaveLength(7);
  });

  it("fall back to the default group, a default title and a 3:4 ratio", async () => {
    const library = await startPreview().addCustomTemplate("grp_missing", "   ", "/home/demo/a.png");

    expect(library.templates[0]).toMatchObject({
      groupId: "grp_default",
      title: "自定义封面模板",
      nativeAspectRatio: "3:4",
    });
  });
});

describe("templates", () => {
  it("are renamed to the trimmed title cut to 40 characters", async () => {
    const backend = startPreview();

    const library = await backend.renameTemplateItem("tpl_cutout_002", `  ${"题".repeat(39)}😀尾巴  `);
    expect(library.templates[1].title).toBe(`${"题".repeat(39)}😀`);
    expect(library.templates[1].updatedAt).toBe(1_764_000_005);
  });

  it("move to any group id given", async () => {
    const library = await startPreview().moveTemplateItem("tpl_cutout_002", "grp_nowhere");

    expect(templateGroupsOf(library).tpl_cutout_002).toBe("grp_nowhere");
    expect(library.groups[0].templateCount).toBe(5);
  });

  it("are deleted, built-in and custom alike", async () => {
    const backend = startPreview();
    await backend.addCustomTemplate("grp_default", "我的", "data:x");

    await backend.deleteTemplateItem("tpl_cutout_001");
    const library = await backend.deleteTemplateItem(`tpl_custom_${START_MILLIS}_${RANDOM_CHAR.repeat(4)}`);
    expect(library.templates.map((template) => template.id)).toEqual([
      "tpl_cutout_002",
      "tpl_cutout_003",
      "tpl_cutout_004",
      "tpl_cutout_005",
      "tpl_cutout_006",
    ]);
  });

  it.each([
    ["renaming to a blank title", (backend: PreviewBackendApi) => backend.renameTemplateItem("tpl_cutout_001", "  "), { code: "VALIDATION_ERROR", message: "模板名称不能为空" }],
    ["renaming a missing template", (backend: PreviewBackendApi) => backend.renameTemplateItem("tpl_missing", "名"), { code: "NOT_FOUND", message: "未找到目标模板" }],
    ["moving a missing template", (backend: PreviewBackendApi) => backend.moveTemplateItem("tpl_missing", "grp_default"), { code: "NOT_FOUND", message: "未找到待移动的模板" }],
    ["deleting a missing template", (backend: PreviewBackendApi) => backend.deleteTemplateItem("tpl_missing"), { code: "NOT_FOUND", message: "未找到待删除的模板" }],
  ])("refuse %s", async (_case, call, refusal) => {
    const backend = startPreview();

    expect(await refusalOf(call(backend))).toEqual(refusal);
    expect((await backend.loadTemplateLibrary()).templates).toHaveLength(6);
  });
});
