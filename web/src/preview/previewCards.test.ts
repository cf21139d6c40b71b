import { afterEach, describe, expect, it, vi } from "vitest";
import type { GeneratorCardParams } from "../api/types";
import type { PreviewBackendApi } from "./previewBackendApi";
import {
  RANDOM_CHAR,
  START_MILLIS,
  START_SECONDS,
  refusalOf,
  startPreview,
  startPreviewWithKey,
} from "./previewBackendFixture";

afterEach(() => {
  vi.useRealTimers();
});

const kRandom4 = RANDOM_CHAR.repeat(4);

async function demoParams(backend: PreviewBackendApi): Promise<GeneratorCardParams> {
  return (await backend.getBootstrap()).activeProject.generatorCards[0].params;
}

// A second project with no cards at all.
async function emptyProjectId(backend: PreviewBackendApi): Promise<string> {
  return (await backend.createProject("空白")).project.id;
}

describe("createGeneratorCard", () => {
  it("is refused in a missing project", async () => {
    expect(
      await refusalOf(startPreview().createGeneratorCard("proj_missing", "viral_cover_recreate_v1", null, null, {})),
    ).toEqual({ code: "NOT_FOUND", message: "工程不存在" });
  });

  it("appends the card with the given params, its id and times", async () => {
    const backend = startPreview();
    const card = await backend.createGeneratorCard("proj_preview_01", "cover_retitle_rebg_v1", 300, 400, {
      mainTitle: "新标题",
      aspectRatios: ["9:16"],
      personaImagePath: "data:image/png;base64,QQ",
    });

    expect(card).toEqual({
      id: `gen_${START_MILLIS}_${kRandom4}`,
      projectId: "proj_preview_01",
      workflowId: "cover_retitle_rebg_v1",
      sourceResultCardId: null,
      posX: 300,
      posY: 400,
      params: { mainTitle: "新标题", aspectRatios: ["9:16"], personaImagePath: "data:image/png;base64,QQ" },
      createdAt: START_SECONDS,
      updatedAt: START_SECONDS,
    });
    expect((await backend.loadProject("proj_preview_01")).generatorCards.map((each) => each.id)).toEqual([
      "gen_demo_01",
      card.id,
    ]);
  });

  it.each([
    ["the first card of a project", [], { posX: 80, posY: 80 }],
    ["below the lowest card", [[80, 80], [500, 900]], { posX: 80, posY: 900 + 710 + 64 }],
    ["never above 16 + 64, however high the cards are", [[80, -2000]], { posX: 80, posY: 16 + 64 }],
  ])("without a position goes %s", async (_case, existing, expected) => {
    const backend = startPreview();
    const projectId = await emptyProjectId(backend);
    for (const [posX, posY] of existing) {
      await backend.createGeneratorCard(projectId, "viral_cover_recreate_v1", posX, posY, {});
    }

    const card = await backend.createGeneratorCard(projectId, "viral_cover_recreate_v1", null, null, {});
    expect({ posX: card.posX, posY: card.posY }).toEqual(expected);
  });

  it("keeps a given position of 0", async () => {
    const card = await startPreview().createGeneratorCard("proj_preview_01", "viral_cover_recreate_v1", 0, 0, {});

    expect([card.posX, card.posY]).toEqual([0, 0]);
  });

  it.each([
    ["takes the default portrait when none is given", true, {}, "data:default"],
    ["is left without a portrait when there is no default", false, {}, null],
    ["keeps a given portrait", true, { personaImagePath: "data:given" }, "data:given"],
    ["keeps a given null", true, { personaImagePath: null }, null],
  ])("%s", async (_case, withDefault, params: Partial<GeneratorCardParams>, expected) => {
    const backend = startPreview();
    if (withDefault) await backend.addPersonaDataUrl("默认", "data:default", true);

    const card = await backend.createGeneratorCard("proj_preview_01", "viral_cover_recreate_v1", null, null, params);
    expect(card.params.personaImagePath).toBe(expected);
  });
});

describe("updateGeneratorCard", () => {
  it("is refused for a missing card", async () => {
    const backend = startPreview();

    expect(
      await refusalOf(
        backend.updateGeneratorCard("gen_missing", "viral_cover_recreate_v1", await demoParams(backend), false),
      ),
    ).toEqual({ code: "NOT_FOUND", message: "未找到生成器卡" });
  });

  it("sets the workflow and the params, and keeps the card's times", async () => {
    const backend = startPreview();
    const params = { ...(await demoParams(backend)), mainTitle: "改过的标题" };

    const card = await backend.updateGeneratorCard("gen_demo_01", "cover_retitle_rebg_v1", params, false);
    expect(card).toMatchObject({ workflowId: "cover_retitle_rebg_v1", params, updatedAt: 1_764_000_000 });
    expect((await backend.loadProject("proj_preview_01")).generatorCards[0]).toEqual(card);
  });

  it.each([
    ["a marked ratio change is remembered", true, ["16:9", "9:16"], ["16:9", "9:16"], true],
    ["an unmarked one is not", false, ["16:9", "9:16"], ["3:4"], false],
    ["an empty list is not", true, [], ["3:4"], false],
  ])("%s in the settings", async (_case, mark, aspectRatios, preferredRatios, hasCustomizedRatios) => {
    const backend = startPreview();
    const params = { ...(await demoParams(backend)), aspectRatios };

    await backend.updateGeneratorCard("gen_demo_01", "viral_cover_recreate_v1", params, mark);
    expect((await backend.getBootstrap()).settings).toMatchObject({ preferredRatios, hasCustomizedRatios });
  });
});

describe("deleting cards", () => {
  it("a generator card takes its result cards along and leaves its batches", async () => {
    const backend = await startPreviewWithKey();
    const other = await backend.createGeneratorCard("proj_preview_01", "viral_cover_recreate_v1", null, null, {
      aspectRatios: ["4:3"],
    });
    await backend.dispatchBatch("gen_demo_01", "viral_cover_recreate_v1", await demoParams(backend));
    await backend.dispatchBatch(other.id, "viral_cover_recreate_v1", { ...(await demoParams(backend)), aspectRatios: ["4:3"] });

    await backend.deleteGeneratorCard("gen_demo_01");
    const project = await backend.loadProject("proj_preview_01");
    expect(project.generatorCards.map((card) => card.id)).toEqual([other.id]);
    expect(project.resultCards.map((card) => card.generatorCardId)).toEqual([other.id]);
    expect(project.batches.map((batch) => batch.generatorCardId)).toEqual(["gen_demo_01", other.id]);
  });

  it.each([
    ["deleteGeneratorCard", (backend: PreviewBackendApi) => backend.deleteGeneratorCard("gen_missing")],
    ["deleteResultCard", (backend: PreviewBackendApi) => backend.deleteResultCard("res_missing")],
    ["deleteCanvasImageCard", (backend: PreviewBackendApi) => backend.deleteCanvasImageCard("imgcard_missing")],
  ])("%s of a missing id is not refused and changes nothing", async (_case, call) => {
    const backend = startPreview();
    const before = await backend.loadProject("proj_preview_01");

    await expect(call(backend)).resolves.toBeUndefined();
    expect(await backend.loadProject("proj_preview_01")).toEqual(before);
  });
});

describe("promoteResultCard", () => {
  it.each([
    ["a missing card", false],
    ["a card still generating", true],
  ])("is refused for %s", async (_case, dispatched) => {
    const backend = await startPreviewWithKey();
    let resultId = "res_missing";
    if (dispatched) {
      resultId = (await backend.dispatchBatch("gen_demo_01", "viral_cover_recreate_v1", await demoParams(backend)))
        .resultCards[0].id;
    }

    expect(await refusalOf(backend.promoteResultCard(resultId))).toEqual({
      code: "VALIDATION_ERROR",
      message: "无法衍生未完成的结果卡",
    });
  });

  it("puts the new card right of the whole batch, level with the result card", async () => {
    const backend = await startPreviewWithKey();
    const { resultCards } = await backend.dispatchBatch(
      "gen_demo_01",
      "viral_cover_recreate_v1",
      await demoParams(backend),
    );
    await vi.advanceTimersByTimeAsync(450);
    vi.setSystemTime(START_MILLIS + 1000);

    const card = await backend.promoteResultCard(resultCards[0].id);
    expect(card).toEqual({
      id: `gen_${START_MILLIS + 1000}`,
      projectId: "proj_preview_01",
      workflowId: "cover_retitle_rebg_v1",
      sourceResultCardId: resultCards[0].id,
      posX: 868 + 364,
      posY: 80,
      params: {
        refImageSource: "/builtin/templates/tpl_cutout_001.webp",
        refTemplateTitle: "上一轮结果图衍生",
        personaImagePath: null,
        faceMode: "keep_pose_swap_face",
        titleMode: "ai_headline",
        mainTitle: "二次微调新标题",
        subTitle: "",
        extraPrompt: "",
        customLogoPaths: [],
        titleStyle: "follow_template",
        subjectPopFx: "keep_original",
        modelId: "gpt-image-2-6/sunburst-image-to-image",
        qualityTier: "2K",
        aspectRatios: ["3:4"],
      },
      createdAt: START_SECONDS + 1,
      updatedAt: START_SECONDS + 1,
    });
    expect((await backend.loadProject("proj_preview_01")).generatorCards.at(-1)).toEqual(card);
  });
});

describe("canvas image cards", () => {
  it("line up in a row when no position is given: the third one at (704, 80)", async () => {
    const backend = startPreview();
    const placed = [];
    for (const title of ["一", "二", "三"]) {
      placed.push(await backend.createCanvasImageCard("proj_preview_01", title, null, null, "data:image/png;base64,AA"));
    }

    expect(placed.map((card) => [card.posX, card.posY])).toEqual([
      [80, 80],
      [392, 80],
      [704, 80],
    ]);
    expect(placed[2]).toEqual({
      id: `imgcard_${START_MILLIS}_${kRandom4}`,
      projectId: "proj_preview_01",
      title: "三",
      aspectRatio: "3:4",
      naturalWidth: 900,
      naturalHeight: 1200,
      localFilePath: "data:image/png;base64,AA",
      posX: 704,
      posY: 80,
      createdAt: START_SECONDS,
      updatedAt: START_SECONDS,
    });
  });

  it.each([
    ["a trimmed title", "  参考图 A  ", 10, 20, { title: "参考图 A", posX: 10, posY: 20 }],
    ["a blank title", "  ", null, 500, { title: "本地参考图", posX: 80, posY: 500 }],
  ])("take %s and the given position", async (_case, title, posX, posY, expected) => {
    const card = await startPreview().createCanvasImageCard("proj_preview_01", title, posX, posY, "/tmp/a.png");

    expect(card).toMatchObject(expected);
  });

  it("are refused in a missing project", async () => {
    expect(await refusalOf(startPreview().createCanvasImageCard("proj_missing", "图", null, null, "/a.png"))).toEqual({
      code: "NOT_FOUND",
      message: "工程不存在",
    });
  });

  it("are removed by deleteCanvasImageCard", async () => {
    const backend = startPreview();
    const card = await backend.createCanvasImageCard("proj_preview_01", "图", null, null, "/a.png");

    await backend.deleteCanvasImageCard(card.id);
    expect((await backend.loadProject("proj_preview_01")).imageCards).toEqual([]);
  });
});

describe("promoteImageCard", () => {
  it("is refused for a missing image card", async () => {
    expect(await refusalOf(startPreview().promoteImageCard("imgcard_missing"))).toEqual({
      code: "NOT_FOUND",
      message: "画布图片卡不存在",
    });
  });

  it("derives a portrait card right of the image, with the default portrait", async () => {
    const backend = startPreview();
    await backend.addPersonaDataUrl("我", "data:me", true);
    const image = await backend.createCanvasImageCard("proj_preview_01", "参考", 120, 1500, "/home/demo/a.png");
    vi.setSystemTime(START_MILLIS + 7);

    expect(await backend.promoteImageCard(image.id)).toEqual({
      id: `gen_${START_MILLIS + 7}_${kRandom4}`,
      projectId: "proj_preview_01",
      workflowId: "viral_cover_recreate_v1",
      sourceResultCardId: image.id,
      posX: 120 + 364,
      posY: 1500,
      params: {
        refImageSource: "/home/demo/a.png",
        refTemplateTitle: "参考",
        personaImagePath: "data:me",
        faceMode: "keep_pose_swap_face",
        titleMode: "ai_headline",
        mainTitle: "",
        subTitle: "",
        extraPrompt: "",
        customLogoPaths: [],
        titleStyle: "follow_template",
        subjectPopFx: "keep_original",
        modelId: "gpt-image-2-6/sunburst-image-to-image",
        qualityTier: "2K",
        aspectRatios: ["3:4"],
      },
      createdAt: START_SECONDS,
      updatedAt: START_SECONDS,
    });
  });

  it.each([
    ["the image's ratio when the ratios were never customised", [] as string[], false, ["3:4"]],
    ["the remembered ratios once customised", ["16:9", "9:16"], true, ["16:9", "9:16"]],
  ])("uses %s", async (_case, aspectRatios, mark, expected) => {
    const backend = startPreview();
    if (mark) {
      await backend.updateGeneratorCard(
        "gen_demo_01",
        "viral_cover_recreate_v1",
        { ...(await demoParams(backend)), aspectRatios },
        true,
      );
    }
    const image = await backend.createCanvasImageCard("proj_preview_01", "参考", null, null, "/a.png");

    const card = await backend.promoteImageCard(image.id);
    expect(card.params.aspectRatios).toEqual(expected);
    expect(card.params.personaImagePath).toBeNull();
  });
});

describe("saveLayout", () => {
  it("moves each kind of card and replaces the viewport", async () => {
    const backend = await startPreviewWithKey();
    const { resultCards } = await backend.dispatchBatch(
      "gen_demo_01",
      "viral_cover_recreate_v1",
      await demoParams(backend),
    );
    const image = await backend.createCanvasImageCard("proj_preview_01", "图", null, null, "/a.png");

    await backend.saveLayout("proj_preview_01", { x: -5, y: 7, zoom: 1.25 }, [
      { id: "gen_demo_01", nodeKind: "generator", posX: 1, posY: 2 },
      { id: image.id, nodeKind: "image", posX: 3, posY: 4 },
      { id: resultCards[1].id, nodeKind: "result", posX: 5, posY: 6 },
      { id: "gen_missing", nodeKind: "generator", posX: 7, posY: 8 },
    ]);
    const project = await backend.loadProject("proj_preview_01");
    expect(project.viewport).toEqual({ x: -5, y: 7, zoom: 1.25 });
    expect([project.generatorCards[0].posX, project.generatorCards[0].posY]).toEqual([1, 2]);
    expect([project.imageCards[0].posX, project.imageCards[0].posY]).toEqual([3, 4]);
    expect(project.resultCards.map((card) => [card.posX, card.posY])).toEqual([
      [556, 80],
      [5, 6],
    ]);
  });

  it("takes any other kind for a result card, and moves nothing of another kind with the same id", async () => {
    const backend = await startPreviewWithKey();
    const { resultCards } = await backend.dispatchBatch(
      "gen_demo_01",
      "viral_cover_recreate_v1",
      await demoParams(backend),
    );

    await backend.saveLayout("proj_preview_01", null, [
      { id: resultCards[0].id, nodeKind: "cover", posX: 11, posY: 12 },
      { id: "gen_demo_01", nodeKind: "image", posX: 13, posY: 14 },
    ]);
    const project = await backend.loadProject("proj_preview_01");
    expect(project.viewport).toEqual({ x: 40, y: 40, zoom: 0.9 });
    expect([project.resultCards[0].posX, project.resultCards[0].posY]).toEqual([11, 12]);
    expect([project.generatorCards[0].posX, project.generatorCards[0].posY]).toEqual([80, 80]);
  });

  it("does nothing for a missing project", async () => {
    const backend = startPreview();

    await expect(
      backend.saveLayout("proj_missing", { x: 0, y: 0, zoom: 1 }, [
        { id: "gen_demo_01", nodeKind: "generator", posX: 1, posY: 1 },
      ]),
    ).resolves.toBeUndefined();
    expect((await backend.loadProject("proj_preview_01")).generatorCards[0].posX).toBe(80);
  });
});
