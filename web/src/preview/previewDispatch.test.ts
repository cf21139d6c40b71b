import { afterEach, describe, expect, it, vi } from "vitest";
import type { GeneratorCardParams, HistoryCoverAddedEvent, ResultCard } from "../api/types";
import type { PreviewBackendApi } from "./previewBackendApi";
import { START_MILLIS, START_SECONDS, refusalOf, startPreview, startPreviewWithKey } from "./previewBackendFixture";

afterEach(() => {
  vi.useRealTimers();
});

const kDemoImage = "/builtin/templates/tpl_cutout_001.webp";

async function demoParams(backend: PreviewBackendApi): Promise<GeneratorCardParams> {
  return (await backend.getBootstrap()).activeProject.generatorCards[0].params;
}

function recordEvents(backend: PreviewBackendApi) {
  const cards: ResultCard[] = [];
  const covers: HistoryCoverAddedEvent[] = [];
  backend.listeners.add((card) => cards.push(card));
  backend.historyListeners.add((event) => covers.push(event));
  return { cards, covers };
}

describe("dispatchBatch refusals", () => {
  it("without a key, even for a missing card", async () => {
    const backend = startPreview();
    const params = await demoParams(backend);

    for (const cardId of ["gen_demo_01", "gen_missing"]) {
      expect(await refusalOf(backend.dispatchBatch(cardId, "viral_cover_recreate_v1", params))).toEqual({
        code: "API_KEY_MISSING",
        message: "请先配置 Kie.ai API Key",
      });
    }
    expect((await backend.loadProject("proj_preview_01")).batches).toEqual([]);
  });

  it("with a key, for a missing card", async () => {
    const backend = await startPreviewWithKey();

    expect(
      await refusalOf(backend.dispatchBatch("gen_missing", "viral_cover_recreate_v1", await demoParams(backend))),
    ).toEqual({ code: "NOT_FOUND", message: "未找到生成器卡" });
  });
});

describe("dispatchBatch", () => {
  it("makes batch 1 with one generating card per ratio beside the card", async () => {
    const backend = await startPreviewWithKey();
    const params = await demoParams(backend);

    const { batch, resultCards } = await backend.dispatchBatch("gen_demo_01", "viral_cover_recreate_v1", params);
    expect(batch).toEqual({
      id: `batch_${START_MILLIS}`,
      projectId: "proj_preview_01",
      generatorCardId: "gen_demo_01",
      workflowId: "viral_cover_recreate_v1",
      requiresPersona: true,
      batchIndex: 1,
      qualityTier: "2K",
      boundModel: "gpt-image-2-6/sunburst-image-to-image",
      resolution: "2K",
      promptSnapshot: "",
      paramsSnapshot: params,
      createdAt: START_SECONDS,
    });
    expect(resultCards).toEqual(
      ["3:4", "16:9"].map((aspectRatio, index) => ({
        id: `res_${START_MILLIS}_${index}`,
        jobId: `job_${START_MILLIS}_${index}`,
        projectId: "proj_preview_01",
        batchId: batch.id,
        batchIndex: 1,
        generatorCardId: "gen_demo_01",
        aspectRatio,
        titleSnapshot: "如何用数据讲好你的故事",
        posX: [556, 868][index],
        posY: 80,
        attemptSeq: 1,
        revision: 1,
        status: "generating",
        taskId: `task_sim_${index}`,
        historyCoverId: null,
        localFilePath: null,
        exportWarning: null,
        errorCode: null,
        errorMessage: null,
        createdAt: START_SECONDS,
        updatedAt: START_SECONDS,
      })),
    );
    const project = await backend.loadProject("proj_preview_01");
    expect(project.batches).toEqual([batch]);
    expect(project.resultCards).toEqual(resultCards);
  });

  it("puts a second batch in a row below the lowest result card of the first", async () => {
    const backend = await startPreviewWithKey();
    const params = await demoParams(backend);
    await backend.dispatchBatch("gen_demo_01", "viral_cover_recreate_v1", params);
    vi.setSystemTime(START_MILLIS + 1);

    const { batch, resultCards } = await backend.dispatchBatch("gen_demo_01", "viral_cover_recreate_v1", params);
    expect(batch.batchIndex).toBe(2);
    // max(80 + 516, 80 + 348) + 48
    expect(resultCards.map((card) => [card.posX, card.posY, card.batchIndex])).toEqual([
      [556, 644, 2],
      [868, 644, 2],
    ]);
  });

  it.each([
    ["9:16", 636],
    ["3:4", 516],
    ["4:3", 400],
    ["16:9", 348],
    ["1:1", 516],
  ])("stacks rows by the height of a %s result card", async (aspectRatio, height) => {
    const backend = await startPreviewWithKey();
    const params = { ...(await demoParams(backend)), aspectRatios: [aspectRatio] };
    await backend.dispatchBatch("gen_demo_01", "viral_cover_recreate_v1", params);

    const { resultCards } = await backend.dispatchBatch("gen_demo_01", "viral_cover_recreate_v1", params);
    expect(resultCards[0].posY).toBe(80 + height + 48);
  });

  it("counts batches and rows per generator card", async () => {
    const backend = await startPreviewWithKey();
    const params = await demoParams(backend);
    const other = await backend.createGeneratorCard("proj_preview_01", "viral_cover_recreate_v1", 80, 2000, {});
    await backend.dispatchBatch("gen_demo_01", "viral_cover_recreate_v1", params);

    const { batch, resultCards } = await backend.dispatchBatch(other.id, "viral_cover_recreate_v1", params);
    expect(batch.batchIndex).toBe(1);
    expect(resultCards.map((card) => card.posY)).toEqual([2000, 2000]);
  });

  it.each([
    ["a clean base", { titleMode: "clean_base", mainTitle: "不用" }, "无字纯净封面底图"],
    ["the main title", { mainTitle: "新品来了" }, "新品来了"],
    ["an empty main title", { mainTitle: "" }, "演示封面"],
  ])("titles the covers with %s", async (_case, changes, title) => {
    const backend = await startPreviewWithKey();
    const params = { ...(await demoParams(backend)), ...changes };

    const { resultCards } = await backend.dispatchBatch("gen_demo_01", "viral_cover_recreate_v1", params);
    expect(resultCards.map((card) => card.titleSnapshot)).toEqual([title, title]);
  });

  it.each([
    ["viral_cover_recreate_v1", "  kling-4-0/image  ", "4K", true, "kling-4-0/image"],
    ["cover_retitle_rebg_v1", "   ", "1K", false, "gpt-image-2-6/sunburst-image-to-image"],
  ])("binds workflow %s, model %j and tier %s", async (workflowId, modelId, qualityTier, requiresPersona, boundModel) => {
    const backend = await startPreviewWithKey();
    const params = { ...(await demoParams(backend)), modelId, qualityTier };

    const { batch } = await backend.dispatchBatch("gen_demo_01", workflowId, params);
    expect(batch).toMatchObject({ workflowId, requiresPersona, boundModel, qualityTier, resolution: qualityTier });
  });

  it("stores the sent workflow and params on the card", async () => {
    const backend = await startPreviewWithKey();
    const params = { ...(await demoParams(backend)), mainTitle: "发出的标题", aspectRatios: ["9:16"] };

    await backend.dispatchBatch("gen_demo_01", "cover_retitle_rebg_v1", params);
    const card = (await backend.loadProject("proj_preview_01")).generatorCards[0];
    expect(card.workflowId).toBe("cover_retitle_rebg_v1");
    expect(card.params).toEqual(params);
  });
});

describe("a simulated job", () => {
  it("succeeds 450 ms after the dispatch, pushing the card and then its cover", async () => {
    const backend = await startPreviewWithKey();
    const events = recordEvents(backend);
    const order: string[] = [];
    backend.listeners.add((card) => order.push(`card ${card.aspectRatio}`));
    backend.historyListeners.add((event) => order.push(`cover ${event.cover.aspectRatio}`));
    const { resultCards } = await backend.dispatchBatch(
      "gen_demo_01",
      "viral_cover_recreate_v1",
      await demoParams(backend),
    );

    await vi.advanceTimersByTimeAsync(449);
    expect(events.cards).toEqual([]);
    expect(await backend.listHistory()).toEqual([]);

    await vi.advanceTimersByTimeAsync(1);
    const succeeded = resultCards.map((card) => ({
      ...card,
      revision: 2,
      status: "succeeded",
      localFilePath: kDemoImage,
      historyCoverId: `hist_${START_MILLIS}_${card.aspectRatio}`,
    }));
    expect(events.cards).toEqual(succeeded);
    expect((await backend.loadProject("proj_preview_01")).resultCards).toEqual(succeeded);
    expect(order).toEqual(["card 3:4", "cover 3:4", "card 16:9", "cover 16:9"]);

    const history = await backend.listHistory();
    expect(history).toEqual(
      ["16:9", "3:4"].map((aspectRatio) => ({
        id: `hist_${START_MILLIS}_${aspectRatio}`,
        projectIdSnapshot: "proj_preview_01",
        projectNameSnapshot: "默认爆款封面画布",
        workflowId: "viral_cover_recreate_v1",
        aspectRatio,
        qualityTier: "2K",
        titleSnapshot: "如何用数据讲好你的故事",
        localFilePath: kDemoImage,
        exportWarning: null,
        createdAt: START_SECONDS,
      })),
    );
    expect(events.covers).toEqual(
      [history[1], history[0]].map((cover) => ({ cover, exportWarning: null, resultCardPresent: true })),
    );
  });

  it("of a card deleted before its timer pushes no card, but still adds its cover", async () => {
    const backend = await startPreviewWithKey();
    const events = recordEvents(backend);
    const { resultCards } = await backend.dispatchBatch(
      "gen_demo_01",
      "viral_cover_recreate_v1",
      await demoParams(backend),
    );

    await backend.deleteResultCard(resultCards[0].id);
    await vi.advanceTimersByTimeAsync(450);

    expect(events.cards.map((card) => card.id)).toEqual([resultCards[1].id]);
    expect(events.covers.map((event) => [event.cover.aspectRatio, event.resultCardPresent])).toEqual([
      ["3:4", false],
      ["16:9", true],
    ]);
    expect(await backend.listHistory()).toHaveLength(2);
  });

  it("of a deleted project still finishes, under the project's name at that moment", async () => {
    const backend = await startPreviewWithKey();
    const events = recordEvents(backend);
    await backend.dispatchBatch("gen_demo_01", "viral_cover_recreate_v1", await demoParams(backend));

    await backend.renameProject("proj_preview_01", "改名后的工程");
    await backend.deleteProject("proj_preview_01");
    await vi.advanceTimersByTimeAsync(450);

    expect(events.cards.map((card) => card.status)).toEqual(["succeeded", "succeeded"]);
    expect(events.covers.map((event) => event.cover.projectNameSnapshot)).toEqual(["改名后的工程", "改名后的工程"]);
    expect(events.covers.every((event) => event.resultCardPresent)).toBe(true);
  });

  it("works on the params as sent, whatever the caller does with its object afterwards", async () => {
    const backend = await startPreviewWithKey();
    const events = recordEvents(backend);
    const params = await demoParams(backend);
    await backend.dispatchBatch("gen_demo_01", "viral_cover_recreate_v1", params);

    params.refImageSource = "data:changed";
    params.qualityTier = "4K";
    await vi.advanceTimersByTimeAsync(450);

    expect(events.cards.map((card) => card.localFilePath)).toEqual([kDemoImage, kDemoImage]);
    expect(events.covers.map((event) => event.cover.qualityTier)).toEqual(["2K", "2K"]);
  });

  it("reaches no handler that was removed", async () => {
    const backend = await startPreviewWithKey();
    const cardHandler = vi.fn();
    const coverHandler = vi.fn();
    backend.listeners.add(cardHandler);
    backend.historyListeners.add(coverHandler);
    await backend.dispatchBatch("gen_demo_01", "viral_cover_recreate_v1", await demoParams(backend));

    backend.listeners.delete(cardHandler);
    backend.historyListeners.delete(coverHandler);
    await vi.advanceTimersByTimeAsync(450);

    expect(cardHandler).not.toHaveBeenCalled();
    expect(coverHandler).not.toHaveBeenCalled();
    expect(await backend.listHistory()).toHaveLength(2);
  });
});

describe("deleteHistory", () => {
  it("removes the cover and clears the file of the cards that showed it", async () => {
    const backend = await startPreviewWithKey();
    const { resultCards } = await backend.dispatchBatch(
      "gen_demo_01",
      "viral_cover_recreate_v1",
      await demoParams(backend),
    );
    await vi.advanceTimersByTimeAsync(450);

    expect(await backend.deleteHistory(`hist_${START_MILLIS}_3:4`)).toEqual([resultCards[0].id]);
    expect((await backend.listHistory()).map((cover) => cover.aspectRatio)).toEqual(["16:9"]);
    const cards = (await backend.loadProject("proj_preview_01")).resultCards;
    expect(cards.map((card) => [card.localFilePath, card.historyCoverId])).toEqual([
      [null, `hist_${START_MILLIS}_3:4`],
      [kDemoImage, `hist_${START_MILLIS}_16:9`],
    ]);
    expect(await backend.deleteHistory("hist_missing")).toEqual([]);
  });
});
