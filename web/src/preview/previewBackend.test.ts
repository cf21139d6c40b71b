import { afterEach, describe, expect, it, vi } from "vitest";
import builtinLogoRows from "../../../resources/builtin/logos.json";
import type { AppSettings } from "../api/types";
import { DEFAULT_SETTINGS } from "../api/defaultSettings";
import { createDemoWorkspace } from "./demoWorkspace";
import { createPreviewBackend } from "./previewBackend";
import {
  BUILTIN_TEMPLATE_ROWS,
  START_MILLIS,
  START_SECONDS,
  refusalOf,
  startPreview,
  startPreviewWithKey,
} from "./previewBackendFixture";

afterEach(() => {
  vi.useRealTimers();
});

describe("a fresh preview", () => {
  it("starts with the demo project, its card, the built-in templates and the built-in logos", async () => {
    const boot = await startPreview().getBootstrap();

    expect(boot.apiKey).toEqual({ configured: false, maskedKey: null });
    expect(boot.settings).toEqual(DEFAULT_SETTINGS);
    // The demo project as the demo workspace makes it, its one card included.
    const demo = createDemoWorkspace().projects.get("proj_preview_01");
    expect(boot.activeProject).toEqual(demo);
    expect(boot.activeProject.generatorCards).toHaveLength(1);
    expect(boot.projects).toEqual([boot.activeProject.project]);
    expect(boot.personas).toEqual([]);

    const { groups, templates } = boot.templateLibrary;
    expect(groups).toEqual([
      { id: "grp_default", name: "默认分组", sortOrder: 0, isDefault: true, templateCount: 6, createdAt: 1_764_000_000 },
    ]);
    expect(templates.map((template) => template.id)).toEqual([
      "tpl_cutout_001",
      "tpl_cutout_002",
      "tpl_cutout_003",
      "tpl_cutout_004",
      "tpl_cutout_005",
      "tpl_cutout_006",
    ]);
    // Newest first, as the file lists them.
    expect(templates.map((template) => template.createdAt)).toEqual([
      1_764_000_006, 1_764_000_005, 1_764_000_004, 1_764_000_003, 1_764_000_002, 1_764_000_001,
    ]);
    expect(templates[0]).toEqual({
      id: "tpl_cutout_001",
      groupId: "grp_default",
      title: "手绘数据故事四宫格",
      nativeAspectRatio: "3:4",
      localAssetPath: "/builtin/templates/tpl_cutout_001.webp",
      recommendedWorkflowId: "viral_cover_recreate_v1",
      exampleMainTitle: "如何用数据讲好你的故事",
      exampleSubTitle: "分享20个常用数据动态图",
      defaultPopFx: "keep_original",
      isBuiltin: true,
      createdAt: 1_764_000_006,
      updatedAt: 1_764_000_006,
    });
  });

  it("carries the built-in logo file row for row", async () => {
    const logos = await startPreview().listProductLogos();

    expect(builtinLogoRows).toHaveLength(65);
    expect(logos).toEqual(
      builtinLogoRows.map((row, position) => ({
        id: row.id,
        name: row.name,
        keywords: row.keywords,
        localAssetPath: row.local_asset_path,
        isBuiltin: true,
        createdAt: 1_764_000_000 - position,
        updatedAt: 1_764_000_000 - position,
      })),
    );
  });

  it("has no templates until it is seeded, and seeds only once", async () => {
    const backend = startPreview({ seedTemplates: false });
    expect((await backend.loadTemplateLibrary()).templates).toEqual([]);

    backend.seedBuiltinTemplatesIfEmpty(BUILTIN_TEMPLATE_ROWS.slice(0, 2));
    backend.seedBuiltinTemplatesIfEmpty(BUILTIN_TEMPLATE_ROWS);

    const library = await backend.loadTemplateLibrary();
    expect(library.templates.map((template) => [template.id, template.createdAt])).toEqual([
      ["tpl_cutout_001", 1_764_000_002],
      ["tpl_cutout_002", 1_764_000_001],
    ]);
    expect(library.groups[0].templateCount).toBe(2);
  });

  it("keeps one state per backend", async () => {
    const first = createPreviewBackend();
    const second = createPreviewBackend();
    await first.createProject("只在第一个里");

    expect(await second.listProjects()).toHaveLength(1);
    expect(await first.listProjects()).toHaveLength(2);
  });
});

describe("the service key", () => {
  it.each([
    ["a long key", "sk-1234567890abcdef", "sk-1••••cdef"],
    ["a key shorter than eight characters", "abc", "abc••••abc"],
    ["an empty key", "", "••••"],
    ["blanks are kept", "  key with blanks  ", "  ke••••ks  "],
    ["characters, not UTF-16 units", "😀钥匙🔑abcd中间甲乙😀🔑", "😀钥匙🔑••••甲乙😀🔑"],
  ])("is masked by its first and last four characters: %s", async (_case, key, masked) => {
    const backend = startPreview();

    expect(await backend.saveKieKey(key)).toEqual({ credits: 1280 });
    expect((await backend.getBootstrap()).apiKey).toEqual({ configured: true, maskedKey: masked });
  });

  it("is forgotten by clearKieKey", async () => {
    const backend = await startPreviewWithKey();

    expect(await backend.clearKieKey()).toEqual({ configured: false, maskedKey: null });
    expect((await backend.getBootstrap()).apiKey).toEqual({ configured: false, maskedKey: null });
  });
});

describe("settings", () => {
  const settings = (changes: Partial<AppSettings>): AppSettings => ({
    theme: "dark",
    proxyMode: "manual",
    manualProxyUrl: "http://10.0.0.2:3128",
    autoExportEnabled: false,
    autoExportDir: "",
    preferredRatios: ["16:9", "3:4"],
    hasCustomizedRatios: true,
    ...changes,
  });

  it.each([
    ["an empty folder", ""],
    ["a folder of blanks", " \t "],
  ])("refuse automatic export into %s", async (_case, autoExportDir) => {
    const backend = startPreview();

    expect(await refusalOf(backend.saveSettings(settings({ autoExportEnabled: true, autoExportDir })))).toEqual({
      code: "VALIDATION_ERROR",
      message: "开启自动同步导出前，请先选择一个有效的本地导出文件夹",
    });
    expect((await backend.getBootstrap()).settings.theme).toBe("light");
  });

  it.each([
    ["automatic export with a folder", settings({ autoExportEnabled: true, autoExportDir: "/home/demo/导出" })],
    ["no automatic export and no folder", settings({})],
  ])("are stored and returned: %s", async (_case, wanted) => {
    const backend = startPreview();

    expect(await backend.saveSettings(wanted)).toEqual(wanted);
    expect((await backend.getBootstrap()).settings).toEqual(wanted);
  });
});

describe("projects", () => {
  it.each([
    ["a trimmed name", "  新品发布  ", "新品发布"],
    ["a blank name", "   ", "新建封面工程"],
  ])("are created last, with %s", async (_case, name, storedName) => {
    const backend = startPreview();
    const snapshot = await backend.createProject(name);

    expect(snapshot).toEqual({
      project: {
        id: `proj_${START_MILLIS}`,
        name: storedName,
        generatorCount: 0,
        resultCount: 0,
        createdAt: START_SECONDS,
        updatedAt: START_SECONDS,
      },
      viewport: { x: 60, y: 60, zoom: 0.9 },
      generatorCards: [],
      batches: [],
      resultCards: [],
      imageCards: [],
    });
    expect((await backend.listProjects()).map((project) => project.id)).toEqual([
      "proj_preview_01",
      `proj_${START_MILLIS}`,
    ]);
    expect(await backend.loadProject(`proj_${START_MILLIS}`)).toEqual(snapshot);
  });

  it.each([
    ["loadProject", (backend: ReturnType<typeof startPreview>) => backend.loadProject("proj_missing"), "未找到该工程"],
    ["autoArrange", (backend: ReturnType<typeof startPreview>) => backend.autoArrange("proj_missing"), "未找到该工程"],
    [
      "renameProject",
      (backend: ReturnType<typeof startPreview>) => backend.renameProject("proj_missing", "新名"),
      "未找到工程",
    ],
  ])("%s of a missing project is refused", async (_case, call, message) => {
    expect(await refusalOf(call(startPreview()))).toEqual({ code: "NOT_FOUND", message });
  });

  it("are renamed to the trimmed name, an empty one included", async () => {
    const backend = startPreview();

    expect((await backend.renameProject("proj_preview_01", "  春季上新  ")).name).toBe("春季上新");
    expect((await backend.renameProject("proj_preview_01", "   ")).name).toBe("");
    expect((await backend.listProjects())[0].name).toBe("");
  });

  it("count their cards in every summary and snapshot", async () => {
    const backend = await startPreviewWithKey();
    const boot = await backend.getBootstrap();
    await backend.createGeneratorCard("proj_preview_01", "viral_cover_recreate_v1", null, null, {});
    await backend.dispatchBatch("gen_demo_01", "viral_cover_recreate_v1", boot.activeProject.generatorCards[0].params);

    const counts = { generatorCount: 2, resultCount: 2 };
    expect((await backend.listProjects())[0]).toMatchObject(counts);
    expect((await backend.loadProject("proj_preview_01")).project).toMatchObject(counts);
    expect((await backend.renameProject("proj_preview_01", "x"))).toMatchObject(counts);
    expect((await backend.getBootstrap()).activeProject.project).toMatchObject(counts);
  });

  it("tidy up without moving anything", async () => {
    const backend = startPreview();

    expect(await backend.autoArrange("proj_preview_01")).toEqual(await backend.loadProject("proj_preview_01"));
  });

  it("deleting the only project leaves one new default project", async () => {
    const backend = startPreview();
    vi.setSystemTime(START_MILLIS + 5);

    expect(await backend.deleteProject("proj_preview_01")).toEqual([
      {
        id: `proj_${START_MILLIS + 5}`,
        name: "默认爆款封面画布",
        generatorCount: 0,
        resultCount: 0,
        createdAt: START_SECONDS,
        updatedAt: START_SECONDS,
      },
    ]);
    expect((await backend.getBootstrap()).activeProject.project.id).toBe(`proj_${START_MILLIS + 5}`);
  });

  it("deleting one of two leaves the other, and a missing id changes nothing", async () => {
    const backend = startPreview();
    await backend.createProject("第二个");

    expect((await backend.deleteProject("proj_missing")).map((project) => project.id)).toEqual([
      "proj_preview_01",
      `proj_${START_MILLIS}`,
    ]);
    expect((await backend.deleteProject("proj_preview_01")).map((project) => project.id)).toEqual([
      `proj_${START_MILLIS}`,
    ]);
    expect((await backend.getBootstrap()).activeProject.project.name).toBe("第二个");
  });
});

describe("portraits", () => {
  it("the first becomes the default; later ones only when asked, and are put first", async () => {
    const backend = startPreview();

    const first = await backend.addPersonaDataUrl(null, "data:image/png;base64,AAAA", false);
    vi.setSystemTime(START_MILLIS + 1);
    const second = await backend.addPersonaDataUrl("", "data:image/png;base64,BBBB", false);
    vi.setSystemTime(START_MILLIS + 2);
    const third = await backend.addPersonaDataUrl("本人出镜照", "data:image/png;base64,CCCC", true);

    expect(first).toEqual({
      id: `per_${START_MILLIS}`,
      label: "出镜人像 1",
      localFilePath: "data:image/png;base64,AAAA",
      isDefault: true,
      createdAt: START_SECONDS,
    });
    expect(second).toMatchObject({ label: "出镜人像 2", isDefault: false });
    expect(third).toMatchObject({ label: "本人出镜照", isDefault: true });
    expect((await backend.listPersonas()).map((persona) => [persona.id, persona.isDefault])).toEqual([
      [`per_${START_MILLIS + 2}`, true],
      [`per_${START_MILLIS + 1}`, false],
      [`per_${START_MILLIS}`, false],
    ]);
  });

  it("setDefaultPersona makes exactly one default, or none for an unknown id", async () => {
    const backend = startPreview();
    await backend.addPersonaDataUrl("甲", "data:a", false);
    vi.setSystemTime(START_MILLIS + 1);
    await backend.addPersonaDataUrl("乙", "data:b", false);

    expect((await backend.setDefaultPersona(`per_${START_MILLIS + 1}`)).map((persona) => persona.isDefault)).toEqual([
      true,
      false,
    ]);
    expect((await backend.setDefaultPersona("per_missing")).map((persona) => persona.isDefault)).toEqual([
      false,
      false,
    ]);
  });

  it("deleting the default hands the default to the first one left", async () => {
    const backend = startPreview();
    await backend.addPersonaDataUrl("甲", "data:a", true);
    vi.setSystemTime(START_MILLIS + 1);
    await backend.addPersonaDataUrl("乙", "data:b", false);
    vi.setSystemTime(START_MILLIS + 2);
    await backend.addPersonaDataUrl("丙", "data:c", false);

    const left = await backend.deletePersona(`per_${START_MILLIS}`);
    expect(left.map((persona) => [persona.label, persona.isDefault])).toEqual([
      ["丙", true],
      ["乙", false],
    ]);
    expect(await backend.deletePersona("per_missing")).toEqual(left);
    await backend.deletePersona(`per_${START_MILLIS + 2}`);
    expect(await backend.deletePersona(`per_${START_MILLIS + 1}`)).toEqual([]);
  });
});

describe("records handed out", () => {
  it("are copies: changing them changes nothing inside", async () => {
    const backend = startPreview();
    const boot = await backend.getBootstrap();

    boot.apiKey.configured = true;
    boot.settings.preferredRatios.push("9:16");
    boot.projects[0].name = "改掉";
    boot.activeProject.generatorCards[0].posX = 9999;
    boot.activeProject.generatorCards[0].params.aspectRatios.length = 0;
    boot.templateLibrary.templates[0].title = "改掉";
    boot.templateLibrary.groups[0].name = "改掉";
    boot.productLogos[0].keywords.push("改掉");
    boot.productLogos.length = 0;

    const again = await backend.getBootstrap();
    expect(again.apiKey.configured).toBe(false);
    expect(again.settings.preferredRatios).toEqual(["3:4"]);
    expect(again.projects[0].name).toBe("默认爆款封面画布");
    expect(again.activeProject.generatorCards[0].posX).toBe(80);
    expect(again.activeProject.generatorCards[0].params.aspectRatios).toEqual(["3:4", "16:9"]);
    expect(again.templateLibrary.templates[0].title).toBe("手绘数据故事四宫格");
    expect(again.templateLibrary.groups[0].name).toBe("默认分组");
    expect(again.productLogos).toHaveLength(65);
    expect(again.productLogos[0].keywords).toEqual(builtinLogoRows[0].keywords);
  });

  it("are copies of what was sent: changing the argument afterwards changes nothing inside", async () => {
    const backend = startPreview();
    const params = (await backend.getBootstrap()).activeProject.generatorCards[0].params;
    const settings = (await backend.getBootstrap()).settings;

    await backend.updateGeneratorCard("gen_demo_01", "viral_cover_recreate_v1", params, false);
    await backend.saveSettings(settings);
    params.mainTitle = "改掉";
    settings.preferredRatios.push("9:16");

    const again = await backend.getBootstrap();
    expect(again.activeProject.generatorCards[0].params.mainTitle).toBe("如何用数据讲好你的故事");
    expect(again.settings.preferredRatios).toEqual(["3:4"]);
  });

  it("are pushed as copies to every handler", async () => {
    const backend = await startPreviewWithKey();
    const params = (await backend.getBootstrap()).activeProject.generatorCards[0].params;
    backend.listeners.add((card) => {
      card.localFilePath = "改掉";
    });
    backend.historyListeners.add((event) => {
      event.cover.titleSnapshot = "改掉";
    });
    await backend.dispatchBatch("gen_demo_01", "viral_cover_recreate_v1", params);
    await vi.advanceTimersByTimeAsync(450);

    const project = await backend.loadProject("proj_preview_01");
    expect(project.resultCards.map((card) => card.localFilePath)).toEqual([
      "/builtin/templates/tpl_cutout_001.webp",
      "/builtin/templates/tpl_cutout_001.webp",
    ]);
    expect((await backend.listHistory()).map((cover) => cover.titleSnapshot)).toEqual([
      "如何用数据讲好你的故事",
      "如何用数据讲好你的故事",
    ]);
  });
});
