import { describe, expect, it } from "vitest";
import type { AppSettings, DroppedImageImportResult, GeneratorCard } from "../api/types";
import { DEFAULT_SETTINGS } from "../api/defaultSettings";
import { deferred } from "./testing/fakeStudioClient";
import { setUpStore, toastLines } from "./testing/storeHarness";
import {
  makeGeneratorCard,
  makeImageCard,
  makeParams,
  makePersona,
  makeSnapshot,
  makeTemplate,
} from "./testing/studioFixtures";

function canvasWithCard(card: GeneratorCard = makeGeneratorCard("gen_1")) {
  return makeSnapshot("proj_a", { generatorCards: [card] });
}

function createdCard(id: string) {
  return makeGeneratorCard(id, { projectId: "proj_a" });
}

describe("new generator cards", () => {
  it("sends the template's parameters, its workflow and the flow position", async () => {
    const { client, store } = setUpStore(makeSnapshot("proj_a"));
    store.setState({ personas: [makePersona("per_1"), makePersona("per_2", { isDefault: true })] });
    client.createGeneratorCard.mockResolvedValue(createdCard("gen_new"));
    await store.getState().spawnCardFromTemplate(makeTemplate(), { x: 0, y: 220 });
    expect(client.createGeneratorCard).toHaveBeenCalledExactlyOnceWith("proj_a", "cover_retitle_rebg_v1", 0, 220, {
      refImageSource: "/builtin/templates/tpl_cutout_001.webp",
      refTemplateTitle: "抠图模板",
      personaImagePath: "/data/personas/per_2.png",
      faceMode: "keep_pose_swap_face",
      titleMode: "ai_headline",
      mainTitle: "示例主标题",
      subTitle: "示例副标题",
      extraPrompt: "",
      customLogoPaths: [],
      titleStyle: "follow_template",
      subjectPopFx: "pop_out",
      modelId: "gpt-image-2-6/sunburst-image-to-image",
      qualityTier: "2K",
      aspectRatios: ["3:4"],
    });
    expect(store.getState().activeProject?.generatorCards.map((card) => card.id)).toEqual(["gen_new"]);
    expect(store.getState().projects[0].generatorCount).toBe(1);
    expect(toastLines(store)).toEqual([]);
  });

  it("sends blank parameters with no position, and no persona without a default one", async () => {
    const { client, store } = setUpStore(makeSnapshot("proj_a"));
    store.setState({ personas: [makePersona("per_1")] });
    client.createGeneratorCard.mockResolvedValue(createdCard("gen_new"));
    await store.getState().spawnBlankCard();
    const [projectId, workflowId, posX, posY, params] = client.createGeneratorCard.mock.calls[0];
    expect([projectId, workflowId, posX, posY]).toEqual(["proj_a", "viral_cover_recreate_v1", null, null]);
    expect(params).toMatchObject({
      refImageSource: "",
      refTemplateTitle: null,
      personaImagePath: null,
      mainTitle: "",
      subTitle: "",
      subjectPopFx: "keep_original",
      aspectRatios: ["3:4"],
    });
  });

  type RatioCase = [string, Partial<AppSettings>, string[], string[]];
  const ratioCases: RatioCase[] = [
    ["ratios not chosen: template ratio vs preferred", { preferredRatios: ["16:9"], hasCustomizedRatios: false }, ["3:4"], ["16:9"]],
    ["ratios chosen: both take them", { preferredRatios: ["9:16", "4:3"], hasCustomizedRatios: true }, ["9:16", "4:3"], ["9:16", "4:3"]],
    ["an empty preferred list: template ratio vs the fallback", { preferredRatios: [], hasCustomizedRatios: true }, ["3:4"], ["3:4"]],
  ];

  it.each(ratioCases)("%s", async (_name, settings, fromTemplate, blank) => {
    const { client, store } = setUpStore(makeSnapshot("proj_a"));
    store.setState({ settings: { ...DEFAULT_SETTINGS, ...settings } });
    client.createGeneratorCard.mockResolvedValue(createdCard("gen_new"));
    await store.getState().spawnCardFromTemplate(makeTemplate({ nativeAspectRatio: "3:4" }));
    await store.getState().spawnBlankCard("cover_retitle_rebg_v1");
    const [templateCall, blankCall] = client.createGeneratorCard.mock.calls;
    expect(templateCall[4].aspectRatios).toEqual(fromTemplate);
    expect(blankCall[4].aspectRatios).toEqual(blank);
    expect(blankCall[1]).toBe("cover_retitle_rebg_v1");
    // The cards get copies: a later change of the settings list cannot reach them.
    expect(templateCall[4].aspectRatios).not.toBe(store.getState().settings.preferredRatios);
  });

  it("does nothing without an open project, and reports a refusal", async () => {
    const { client, store } = setUpStore();
    await store.getState().spawnBlankCard();
    expect(client.createGeneratorCard).not.toHaveBeenCalled();
    store.setState({ activeProject: makeSnapshot("proj_a") });
    client.createGeneratorCard.mockRejectedValue({ code: "NOT_FOUND", message: "未找到该工程" });
    await store.getState().spawnBlankCard();
    expect(store.getState().activeProject?.generatorCards).toEqual([]);
    expect(toastLines(store)).toEqual(["error:未找到该工程"]);
  });
});

describe("saving a generator card", () => {
  it("changes the card first and keeps the edit when the backend refuses it", async () => {
    const { client, store } = setUpStore(canvasWithCard());
    const edited = makeParams({ mainTitle: "改过的标题", aspectRatios: ["9:16"] });
    let seenDuringCall: unknown;
    client.updateGeneratorCard.mockImplementation(async () => {
      seenDuringCall = store.getState().activeProject?.generatorCards[0].params;
      throw { code: "VALIDATION_ERROR", message: "标题过长" };
    });
    await store.getState().saveGeneratorCard("gen_1", "cover_retitle_rebg_v1", edited);
    expect(client.updateGeneratorCard).toHaveBeenCalledWith("gen_1", "cover_retitle_rebg_v1", edited, false);
    expect(seenDuringCall).toBe(edited);
    expect(store.getState().activeProject?.generatorCards[0]).toMatchObject({ workflowId: "cover_retitle_rebg_v1", params: edited });
    expect(store.getState().settings.preferredRatios).toEqual(["3:4"]);
    expect(toastLines(store)).toEqual(["error:标题过长"]);
  });

  it("remembers the ratios locally when asked to, and not for an empty list", async () => {
    const { client, store } = setUpStore(canvasWithCard());
    client.updateGeneratorCard.mockResolvedValue(makeGeneratorCard("gen_1"));
    await store.getState().saveGeneratorCard("gen_1", "viral_cover_recreate_v1", makeParams({ aspectRatios: ["16:9", "3:4"] }), true);
    expect(store.getState().settings).toMatchObject({ preferredRatios: ["16:9", "3:4"], hasCustomizedRatios: true });
    expect(client.saveSettings).not.toHaveBeenCalled();
    await store.getState().saveGeneratorCard("gen_1", "viral_cover_recreate_v1", makeParams({ aspectRatios: [] }), true);
    expect(store.getState().settings.preferredRatios).toEqual(["16:9", "3:4"]);
  });

  const titleCases: Array<[string, string, string, string, string]> = [
    ["replaces titles made only of spaces", "   ", "\u3000", "示例主标题", "示例副标题"],
    ["keeps titles with text, spaces and all", " 我的标题 ", "副标题", " 我的标题 ", "副标题"],
  ];

  it.each(titleCases)("applying a template %s", async (_name, mainTitle, subTitle, expectedMain, expectedSub) => {
    const card = makeGeneratorCard("gen_1", {
      params: makeParams({ mainTitle, subTitle, subjectPopFx: "glow", modelId: "other/model", aspectRatios: ["16:9"] }),
    });
    const { client, store } = setUpStore(canvasWithCard(card));
    client.updateGeneratorCard.mockResolvedValue(card);
    store.setState({ templatePickerCardId: "gen_1" });
    const template = makeTemplate({ localAssetPath: "/builtin/templates/tpl_b.webp", title: "模板 B" });
    await store.getState().applyTemplateToCard("gen_1", template);
    const [, workflowId, params, mark] = client.updateGeneratorCard.mock.calls[0];
    expect(workflowId).toBe("viral_cover_recreate_v1");
    expect(mark).toBe(false);
    expect(params).toEqual({
      ...card.params,
      refImageSource: "/builtin/templates/tpl_b.webp",
      refTemplateTitle: "模板 B",
      mainTitle: expectedMain,
      subTitle: expectedSub,
    });
    expect(store.getState().templatePickerCardId).toBeNull();
  });

  it("closes the template picker after a refused save too, and ignores an unknown card", async () => {
    const { client, store } = setUpStore(canvasWithCard());
    client.updateGeneratorCard.mockRejectedValue({ code: "STORAGE_ERROR", message: "存储错误：磁盘已满" });
    store.setState({ templatePickerCardId: "gen_1" });
    await store.getState().applyTemplateToCard("gen_1", makeTemplate());
    expect(store.getState().templatePickerCardId).toBeNull();
    store.setState({ templatePickerCardId: "gen_x" });
    await store.getState().applyTemplateToCard("gen_x", makeTemplate());
    expect(client.updateGeneratorCard).toHaveBeenCalledOnce();
    expect(store.getState().templatePickerCardId).toBe("gen_x");
  });
});

describe("dropping an image on a generator card", () => {
  it("imports a dropped path into the persona slot", async () => {
    const { client, store } = setUpStore(canvasWithCard());
    client.importDroppedAdHocImageFromPath.mockResolvedValue({ localFilePath: "/data/uploads/me.png", title: "me" });
    client.updateGeneratorCard.mockResolvedValue(makeGeneratorCard("gen_1"));
    await expect(
      store.getState().applyDroppedImageToGeneratorSlot("gen_1", "persona", { kind: "path", path: "/home/u/me.png" }),
    ).resolves.toBe(true);
    expect(client.importDroppedAdHocImageFromPath).toHaveBeenCalledWith("/home/u/me.png");
    expect(store.getState().activeProject?.generatorCards[0].params.personaImagePath).toBe("/data/uploads/me.png");
    expect(toastLines(store)).toEqual(["success:已将「me」设为该卡片的出镜人像"]);
  });

  const fileTitles: Array<[string, string]> = [
    ["封面 参考.v2.png", "封面 参考.v2"],
    [".png", "拖入参考图"],
  ];

  it.each(fileTitles)("imports a file %j as the reference, titled %j", async (name, title) => {
    const { client, store } = setUpStore(canvasWithCard());
    const file = new File([new Uint8Array([1, 2, 3])], name, { type: "image/png" });
    client.importClipboardBlob.mockResolvedValue("/data/uploads/ref.png");
    client.updateGeneratorCard.mockResolvedValue(makeGeneratorCard("gen_1"));
    await store.getState().applyDroppedImageToGeneratorSlot("gen_1", "ref", { kind: "file", file });
    expect(client.importClipboardBlob).toHaveBeenCalledWith(file);
    expect(store.getState().activeProject?.generatorCards[0].params).toMatchObject({
      refImageSource: "/data/uploads/ref.png",
      refTemplateTitle: title,
    });
    expect(toastLines(store)).toEqual([`success:已将该卡片的参考封面替换为「${title}」`]);
  });

  it("keeps an edit made while the image was imported", async () => {
    const { client, store } = setUpStore(canvasWithCard());
    const imported = deferred<DroppedImageImportResult>();
    client.importDroppedAdHocImageFromPath.mockReturnValue(imported.promise);
    client.updateGeneratorCard.mockResolvedValue(makeGeneratorCard("gen_1"));
    const drop = store.getState().applyDroppedImageToGeneratorSlot("gen_1", "ref", { kind: "path", path: "/p/a.png" });
    await store.getState().saveGeneratorCard("gen_1", "viral_cover_recreate_v1", makeParams({ mainTitle: "边导入边改" }));
    imported.resolve({ localFilePath: "/data/uploads/a.png", title: "a" });
    await drop;
    expect(store.getState().activeProject?.generatorCards[0].params).toMatchObject({
      mainTitle: "边导入边改",
      refImageSource: "/data/uploads/a.png",
      refTemplateTitle: "a",
    });
  });

  it("answers false for an unknown card, a refused import and a refused save", async () => {
    const { client, store } = setUpStore(canvasWithCard());
    const source = { kind: "path", path: "/p/a.png" } as const;
    await expect(store.getState().applyDroppedImageToGeneratorSlot("gen_x", "ref", source)).resolves.toBe(false);
    expect(client.importDroppedAdHocImageFromPath).not.toHaveBeenCalled();

    client.importDroppedAdHocImageFromPath.mockRejectedValueOnce({ code: "VALIDATION_ERROR", message: "仅支持 PNG / JPG / WebP 图片" });
    await expect(store.getState().applyDroppedImageToGeneratorSlot("gen_1", "ref", source)).resolves.toBe(false);
    expect(client.updateGeneratorCard).not.toHaveBeenCalled();

    client.importDroppedAdHocImageFromPath.mockResolvedValueOnce({ localFilePath: "/data/uploads/a.png", title: "a" });
    client.updateGeneratorCard.mockRejectedValueOnce({ code: "STORAGE_ERROR", message: "存储错误：只读" });
    await expect(store.getState().applyDroppedImageToGeneratorSlot("gen_1", "ref", source)).resolves.toBe(false);
    expect(store.getState().activeProject?.generatorCards[0].params.refImageSource).toBe("/data/uploads/a.png");
    expect(toastLines(store)).toEqual(["error:仅支持 PNG / JPG / WebP 图片", "error:存储错误：只读"]);
  });
});

describe("promoting cards", () => {
  const promotions = [
    ["a result card", "promoteResultToNewCard", "promoteResultCard", "已基于该结果图向右派生精修生成器卡"],
    ["an image card", "promoteImageCardToNewCard", "promoteImageCard", "已基于该图片向右创建封面生成器卡"],
  ] as const;

  it.each(promotions)("appends the card made from %s", async (_name, action, method, toast) => {
    const { client, store } = setUpStore(makeSnapshot("proj_a", { imageCards: [makeImageCard("img_1")] }));
    client[method].mockResolvedValue(createdCard("gen_new"));
    await store.getState()[action]("src_1");
    expect(client[method]).toHaveBeenCalledWith("src_1");
    expect(store.getState().activeProject?.generatorCards.map((card) => card.id)).toEqual(["gen_new"]);
    expect(store.getState().projects[0].generatorCount).toBe(1);
    expect(toastLines(store)).toEqual([`success:${toast}`]);
  });

  it.each(promotions)("keeps a reply for %s out of a project opened meanwhile, but shows its toast", async (_name, action, method, toast) => {
    const { client, store } = setUpStore(makeSnapshot("proj_a"));
    const reply = deferred<GeneratorCard>();
    client[method].mockReturnValue(reply.promise);
    const pending = store.getState()[action]("src_1");
    const other = makeSnapshot("proj_b");
    store.setState({ activeProject: other });
    reply.resolve(createdCard("gen_new"));
    await pending;
    expect(store.getState().activeProject).toBe(other);
    expect(toastLines(store)).toEqual([`success:${toast}`]);
  });
});
