// Small cards and snapshots for the canvas suites: only the fields a case names need to differ.

import type {
  CanvasImageCard,
  CanvasProjectSnapshot,
  GeneratorCard,
  GeneratorCardParams,
  ResultCard,
} from "../../api/types";

export function generatorCard(id: string, changes: Partial<GeneratorCard> = {}, params: Partial<GeneratorCardParams> = {}): GeneratorCard {
  return {
    id,
    projectId: "proj_1",
    workflowId: "viral_cover_recreate_v1",
    sourceResultCardId: null,
    posX: 0,
    posY: 0,
    params: {
      refImageSource: "",
      refTemplateTitle: null,
      personaImagePath: null,
      faceMode: "keep_pose_swap_face",
      titleMode: "ai_headline",
      mainTitle: "",
      subTitle: "",
      extraPrompt: "",
      customLogoPaths: [],
      excludedAutoLogoIds: [],
      selectedLogoIds: [],
      titleStyle: "follow_template",
      subjectPopFx: "keep_original",
      replaceBgEnabled: false,
      replaceBgMode: "",
      bgImagePath: null,
      bgPromptText: "",
      modelId: "gpt-image-2-6/sunburst-image-to-image",
      qualityTier: "2K",
      aspectRatios: ["3:4"],
      ...params,
    },
    createdAt: 1,
    updatedAt: 1,
    ...changes,
  };
}

export function resultCard(id: string, generatorCardId: string, changes: Partial<ResultCard> = {}): ResultCard {
  return {
    id,
    jobId: `job_${id}`,
    projectId: "proj_1",
    batchId: "batch_1",
    batchIndex: 1,
    generatorCardId,
    aspectRatio: "3:4",
    titleSnapshot: "新品发布",
    posX: 500,
    posY: 0,
    attemptSeq: 1,
    revision: 1,
    status: "succeeded",
    taskId: null,
    historyCoverId: null,
    localFilePath: null,
    exportWarning: null,
    errorCode: null,
    errorMessage: null,
    createdAt: 1,
    updatedAt: 1,
    ...changes,
  };
}

export function imageCard(id: string, changes: Partial<CanvasImageCard> = {}): CanvasImageCard {
  return {
    id,
    projectId: "proj_1",
    title: "本地图",
    aspectRatio: "1:1",
    naturalWidth: 800,
    naturalHeight: 800,
    localFilePath: `/data/${id}.png`,
    posX: -400,
    posY: 0,
    createdAt: 1,
    updatedAt: 1,
    ...changes,
  };
}

export function snapshotOf(cards: {
  generatorCards?: GeneratorCard[];
  resultCards?: ResultCard[];
  imageCards?: CanvasImageCard[];
}): CanvasProjectSnapshot {
  return {
    project: { id: "proj_1", name: "项目", generatorCount: 0, resultCount: 0, createdAt: 1, updatedAt: 1 },
    viewport: { x: 0, y: 0, zoom: 1 },
    batches: [],
    generatorCards: cards.generatorCards ?? [],
    resultCards: cards.resultCards ?? [],
    imageCards: cards.imageCards ?? [],
  };
}
