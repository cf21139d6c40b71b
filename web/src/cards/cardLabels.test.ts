import { describe, expect, it } from "vitest";
import { lookupModel, MODEL_CATALOG } from "../rules/modelCatalog";
import { makeGeneratorCard, makeParams, makeResultCard, makeSnapshot } from "../store/testing/studioFixtures";
import {
  dispatchButtonText,
  generatorSectionTitles,
  imageCardShownTitle,
  modelOptionText,
  perImagePriceText,
  referenceTitleLine,
  resultDisplayState,
  resultImageBoxRatio,
  resultModelId,
  runningResultLine,
  workflowButtonText,
} from "./cardLabels";
import type { GenerationBatch } from "../api/types";

describe("result card states", () => {
  it.each([
    { status: "queued", path: null, state: "running" },
    { status: "uploading", path: null, state: "running" },
    { status: "generating", path: null, state: "running" },
    { status: "failed", path: null, state: "failed" },
    { status: "succeeded", path: "/data/covers/a.png", state: "finished" },
    { status: "succeeded", path: null, state: "fileRemoved" },
    { status: "succeeded", path: "", state: "fileRemoved" },
  ])("$status with $path is $state", ({ status, path, state }) => {
    expect(resultDisplayState({ status, localFilePath: path })).toBe(state);
  });

  it.each([
    ["16:9", "16 / 9"],
    ["4:3", "4 / 3"],
    ["9:16", "9 / 16"],
    ["3:4", "3 / 4"],
    ["1:1", "3 / 4"],
    ["", "3 / 4"],
  ])("draws a %j box as %s", (ratio, shape) => {
    expect(resultImageBoxRatio(ratio)).toBe(shape);
  });
});

describe("model of a running result card", () => {
  const batch = { id: "batch_1", boundModel: "nano-banana-pro" } as GenerationBatch;
  const generator = makeGeneratorCard("gen_1", { params: makeParams({ modelId: "kling-4-0/image" }) });
  const card = makeResultCard("res_1", { batchId: "batch_1", generatorCardId: "gen_1" });

  it.each([
    { what: "the batch's bound model", snapshot: makeSnapshot("p", { batches: [batch], generatorCards: [generator] }), id: "nano-banana-pro" },
    { what: "a batch without one", snapshot: makeSnapshot("p", { batches: [{ ...batch, boundModel: "" }], generatorCards: [generator] }), id: "kling-4-0/image" },
    { what: "no batch in the snapshot", snapshot: makeSnapshot("p", { generatorCards: [generator] }), id: "kling-4-0/image" },
    { what: "neither", snapshot: makeSnapshot("p"), id: null },
    { what: "no open project", snapshot: null, id: null },
  ])("is $what", ({ snapshot, id }) => {
    expect(resultModelId(snapshot, card)).toBe(id);
  });

  it("names the model, or the first catalog model, and the upload while uploading", () => {
    expect(runningResultLine("queued", "nano-banana-pro")).toBe("Nano Banana Pro 生成中…");
    expect(runningResultLine("generating", null)).toBe(`${MODEL_CATALOG[0].name} 生成中…`);
    expect(runningResultLine("generating", "retired/model")).toBe(`${MODEL_CATALOG[0].name} 生成中…`);
    expect(runningResultLine("uploading", "nano-banana-pro")).toBe("正在免流上传参考图…");
  });
});

describe("generator card texts", () => {
  it("names the workflows", () => {
    expect(workflowButtonText("viral_cover_recreate_v1")).toBe("① 模板换人 + 改字");
    expect(workflowButtonText("cover_retitle_rebg_v1")).toBe("② 免传人像直接改模板");
    expect(workflowButtonText("anything_else")).toBe("② 免传人像直接改模板");
  });

  it.each([
    { params: { refTemplateTitle: "模板 A", refImageSource: "/a.png" }, line: "模板 A" },
    { params: { refTemplateTitle: null, refImageSource: "/a.png" }, line: "已选本地参考图" },
    { params: { refTemplateTitle: "", refImageSource: "/a.png" }, line: "已选本地参考图" },
    { params: { refTemplateTitle: null, refImageSource: "" }, line: "请选择模板或上传参考图" },
  ])("reference line $line", ({ params, line }) => {
    expect(referenceTitleLine(params)).toBe(line);
  });

  it("numbers the sections after the persona section only when there is one", () => {
    expect(generatorSectionTitles(true)).toMatchObject({ titles: "3. 封面标题文字", extra: "4. 扩展画面描述 & 产品 Logo" });
    expect(generatorSectionTitles(false)).toMatchObject({ titles: "2. 封面标题文字", extra: "3. 扩展画面描述 & 产品 Logo" });
  });

  it("writes prices", () => {
    expect(perImagePriceText(10)).toBe("10 积分 ≈ ¥0.36 / 张");
    expect(perImagePriceText(16.8)).toBe("16.8 积分 ≈ ¥0.60 / 张");
    expect(dispatchButtonText(3, 30)).toBe("立即生成 · 共 3 张（预计 30 积分 ≈ ¥1.08）");
    expect(dispatchButtonText(2, 33.6)).toBe("立即生成 · 共 2 张（预计 33.6 积分 ≈ ¥1.21）");
    expect(modelOptionText(lookupModel("kling-4-0/image"), "2K", 16.8)).toBe(
      "[快手可灵 · 旗舰主力] Kling Image 4.0（2K: 16.8积分 ≈ ¥0.60/张）",
    );
  });

  it("shows an image card's trimmed title or its fallback", () => {
    expect(imageCardShownTitle({ title: "  截图 1 " })).toBe("截图 1");
    expect(imageCardShownTitle({ title: " \u3000" })).toBe("本地图片卡");
  });
});
