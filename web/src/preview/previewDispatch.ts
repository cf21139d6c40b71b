// A simulated generation: the batch and its result cards appear at once, and 450 ms later each
// card succeeds with the card's reference image as its cover, pushing the same two events the
// desktop studio pushes.

import type {
  CanvasProjectSnapshot,
  DispatchBatchResponse,
  GenerationBatch,
  GeneratorCard,
  GeneratorCardParams,
  HistoryCover,
  ResultCard,
} from "../api/types";
import { DEFAULT_MODEL_ID } from "../rules/modelCatalog";
import { PERSONA_WORKFLOW_ID } from "./demoWorkspace";
import { findGeneratorCard } from "./previewCards";
import type { PreviewContext } from "./previewContext";
import { refuse } from "./previewRefusal";

export const SIMULATED_JOB_MS = 450;

// Result cards stand in a row to the right of their generator card, one row per batch.
const kResultRowOffsetX = 476;
const kResultColumnStep = 312;
const kResultRowGap = 48;
const kResultCardHeights: Record<string, number> = { "9:16": 636, "3:4": 516, "4:3": 400, "16:9": 348 };
const kDefaultResultCardHeight = 516;

export function resultCardHeight(aspectRatio: string): number {
  return kResultCardHeights[aspectRatio] ?? kDefaultResultCardHeight;
}

export function dispatchBatch(
  context: PreviewContext,
  generatorCardId: string,
  workflowId: string,
  sentParams: GeneratorCardParams,
): DispatchBatchResponse {
  const { workspace, clock } = context;
  if (!workspace.apiKey.configured) refuse("API_KEY_MISSING", "请先配置 Kie.ai API Key");
  const { project, card } = findGeneratorCard(workspace, generatorCardId) ?? refuse("NOT_FOUND", "未找到生成器卡");
  // The caller may go on changing its object; the job works on what was sent.
  const params = structuredClone(sentParams);
  card.workflowId = workflowId;
  card.params = structuredClone(params);

  const millis = clock.nowMillis();
  const now = clock.nowSeconds();
  const rowY = nextResultRowY(project, card);
  const title = coverTitle(params);
  const batch: GenerationBatch = {
    id: `batch_${millis}`,
    projectId: project.project.id,
    generatorCardId: card.id,
    workflowId,
    requiresPersona: workflowId === PERSONA_WORKFLOW_ID,
    batchIndex: project.batches.filter((candidate) => candidate.generatorCardId === card.id).length + 1,
    qualityTier: params.qualityTier,
    boundModel: (params.modelId ?? "").trim() || DEFAULT_MODEL_ID,
    resolution: params.qualityTier,
    promptSnapshot: "",
    paramsSnapshot: structuredClone(params),
    createdAt: now,
  };
  project.batches.push(batch);

  const resultCards = (params.aspectRatios ?? []).map(
    (aspectRatio, index): ResultCard => ({
      id: `res_${millis}_${index}`,
      jobId: `job_${millis}_${index}`,
      projectId: project.project.id,
      batchId: batch.id,
      batchIndex: batch.batchIndex,
      generatorCardId: card.id,
      aspectRatio,
      titleSnapshot: title,
      posX: card.posX + kResultRowOffsetX + kResultColumnStep * index,
      posY: rowY,
      attemptSeq: 1,
      revision: 1,
      status: "generating",
      taskId: `task_sim_${index}`,
      historyCoverId: null,
      localFilePath: null,
      exportWarning: null,
      errorCode: null,
      errorMessage: null,
      createdAt: now,
      updatedAt: now,
    }),
  );
  project.resultCards.push(...resultCards);

  for (const result of resultCards) {
    const job: SimulatedJob = {
      project,
      resultCardId: result.id,
      aspectRatio: result.aspectRatio,
      workflowId,
      params,
      title,
      millis,
      now,
    };
    clock.setTimer(() => finishSimulatedJob(context, job), SIMULATED_JOB_MS);
  }
  return { batch, resultCards };
}

// Below the lowest result card of this generator card, or level with the card for its first batch.
function nextResultRowY(project: CanvasProjectSnapshot, card: GeneratorCard): number {
  const ownResults = project.resultCards.filter((result) => result.generatorCardId === card.id);
  if (ownResults.length === 0) return card.posY;
  return Math.max(...ownResults.map((result) => result.posY + resultCardHeight(result.aspectRatio))) + kResultRowGap;
}

function coverTitle(params: GeneratorCardParams): string {
  if (params.titleMode === "clean_base") return "无字纯净封面底图";
  return params.mainTitle || "演示封面";
}

interface SimulatedJob {
  // The project the job was started for, even when it has been deleted since.
  project: CanvasProjectSnapshot;
  resultCardId: string;
  aspectRatio: string;
  workflowId: string;
  params: GeneratorCardParams;
  title: string;
  millis: number;
  now: number;
}

function finishSimulatedJob(context: PreviewContext, job: SimulatedJob): void {
  const { project, params } = job;
  const cover: HistoryCover = {
    id: `hist_${job.millis}_${job.aspectRatio}`,
    projectIdSnapshot: project.project.id,
    projectNameSnapshot: project.project.name,
    workflowId: job.workflowId,
    aspectRatio: job.aspectRatio,
    qualityTier: params.qualityTier,
    titleSnapshot: job.title,
    localFilePath: params.refImageSource,
    exportWarning: null,
    createdAt: job.now,
  };
  context.workspace.history.unshift(cover);

  const result = project.resultCards.find((candidate) => candidate.id === job.resultCardId);
  if (result) {
    result.revision += 1;
    result.status = "succeeded";
    result.localFilePath = params.refImageSource;
    result.historyCoverId = cover.id;
    for (const handler of [...context.listeners]) handler(structuredClone(result));
  }
  for (const handler of [...context.historyListeners]) {
    handler({ cover: structuredClone(cover), exportWarning: null, resultCardPresent: result !== undefined });
  }
}
