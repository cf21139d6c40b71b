// The texts and display states of the three cards that follow from their records.

import type { CanvasImageCard, CanvasProjectSnapshot, GeneratorCardParams, ResultCard } from "../api/types";
import { lookupModel, type CatalogModel } from "../rules/modelCatalog";
import { formatNumber, formatYuan } from "../rules/price";
import { trimUnicodeWhitespace } from "../rules/unicodeWhitespace";

export const PERSONA_WORKFLOW_ID = "viral_cover_recreate_v1";

export function workflowButtonText(workflowId: string): string {
  return workflowId === PERSONA_WORKFLOW_ID ? "① 模板换人 + 改字" : "② 免传人像直接改模板";
}

export const POP_EFFECT_CHOICES = [
  { value: "keep_original", text: "保持参考图原光影" },
  { value: "white_sticker_outline", text: "白色贴纸描边 + 虚化" },
  { value: "dual_rim_light", text: "双色电影轮廓光 + 压暗" },
] as const;

export function referenceTitleLine(params: Pick<GeneratorCardParams, "refTemplateTitle" | "refImageSource">): string {
  if (params.refTemplateTitle) return params.refTemplateTitle;
  return params.refImageSource ? "已选本地参考图" : "请选择模板或上传参考图";
}

// Section headings of the generator card; without a persona section the later numbers move up.
export function generatorSectionTitles(personaRequired: boolean) {
  const n = (index: number) => (personaRequired ? index + 1 : index);
  return {
    reference: "1. 参考封面 / 爆款构图",
    persona: "2. 你的出镜人像",
    titles: `${n(2)}. 封面标题文字`,
    extra: `${n(3)}. 扩展画面描述 & 产品 Logo`,
  };
}

export function perImagePriceText(credits: number): string {
  return `${formatNumber(credits)} 积分 ≈ ${formatYuan(credits)} / 张`;
}

export function modelOptionText(model: CatalogModel, resolution: string, credits: number): string {
  return `[${model.vendor} · ${model.tier_badge}] ${model.name}（${resolution}: ${formatNumber(credits)}积分 ≈ ${formatYuan(credits)}/张）`;
}

export function dispatchButtonText(ratioCount: number, totalCredits: number): string {
  return `立即生成 · 共 ${ratioCount} 张（预计 ${formatNumber(totalCredits)} 积分 ≈ ${formatYuan(totalCredits)}）`;
}

export function logoPickerToggleText(shownSelectedCount: number): string {
  return shownSelectedCount > 0 ? `+选库内Logo (${shownSelectedCount})` : "+选库内Logo";
}

export type ResultDisplayState = "running" | "failed" | "finished" | "fileRemoved";

export function resultDisplayState(card: Pick<ResultCard, "status" | "localFilePath">): ResultDisplayState {
  switch (card.status) {
    case "failed":
      return "failed";
    case "succeeded":
      return card.localFilePath ? "finished" : "fileRemoved";
    default:
      // Queued, uploading, generating, and any status a newer backend may add, draw as running.
      return "running";
  }
}

// The CSS aspect ratio of a result card's image box: three shapes keep their proportions, every
// other ratio is drawn 3 : 4.
export function resultImageBoxRatio(aspectRatio: string): string {
  switch (aspectRatio) {
    case "16:9":
      return "16 / 9";
    case "4:3":
      return "4 / 3";
    case "9:16":
      return "9 / 16";
    default:
      return "3 / 4";
  }
}

// The model a running result card names: its batch's bound model, else its generator card's,
// else none (the catalog's first model).
export function resultModelId(
  snapshot: Pick<CanvasProjectSnapshot, "batches" | "generatorCards"> | null,
  card: Pick<ResultCard, "batchId" | "generatorCardId">,
): string | null {
  const batch = snapshot?.batches.find((entry) => entry.id === card.batchId);
  if (batch?.boundModel) return batch.boundModel;
  const generator = snapshot?.generatorCards.find((entry) => entry.id === card.generatorCardId);
  const modelId = generator?.params.modelId;
  return typeof modelId === "string" && modelId !== "" ? modelId : null;
}

export function runningResultLine(status: string, modelId: string | null): string {
  return status === "uploading" ? "正在免流上传参考图…" : `${lookupModel(modelId).name} 生成中…`;
}

export function imageCardShownTitle(card: Pick<CanvasImageCard, "title">): string {
  return trimUnicodeWhitespace(card.title ?? "") || "本地图片卡";
}
