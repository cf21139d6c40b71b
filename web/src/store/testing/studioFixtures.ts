// Small records for the store's tests; each takes the fields a case cares about.

import type {
  CanvasImageCard,
  CanvasProjectSnapshot,
  CanvasProjectSummary,
  CoverTemplateRecord,
  GeneratorCard,
  GeneratorCardParams,
  HistoryCover,
  PersonaPhoto,
  ResultCard,
} from "../../api/types";

export function makeParams(overrides: Partial<GeneratorCardParams> = {}): GeneratorCardParams {
  return {
    refImageSource: "/builtin/templates/tpl_cutout_001.webp",
    refTemplateTitle: "抠图模板",
    personaImagePath: null,
    faceMode: "keep_pose_swap_face",
    titleMode: "ai_headline",
    mainTitle: "新品发布",
    subTitle: "",
    extraPrompt: "",
    customLogoPaths: [],
    excludedAutoLogoIds: [],
    selectedLogoIds: [],
    titleStyle: "follow_template",
    subjectPopFx: "keep_original",
    replaceBgEnabled: false,
    replaceBgMode: "prompt",
    bgImagePath: null,
    bgPromptText: "",
    modelId: "gpt-image-2-6/sunburst-image-to-image",
    qualityTier: "2K",
    aspectRatios: ["3:4"],
    ...overrides,
  };
}

export function makeGeneratorCard(id: string, overrides: Partial<GeneratorCard> = {}): GeneratorCard {
  return {
    id,
    projectId: "proj_a",
    workflowId: "viral_cover_recreate_v1",
    sourceResultCardId: null,
    posX: 0,
    posY: 0,
    params: makeParams(),
    createdAt: 1_764_000_000,
    updatedAt: 1_764_000_000,
    ...overrides,
  };
}

export function makeResultCard(id: string, overrides: Partial<ResultCard> = {}): ResultCard {
  return {
    id,
    jobId: `job_${id}`,
    projectId: "proj_a",
    batchId: "batch_1",
    batchIndex: 1,
    generatorCardId: "gen_1",
    aspectRatio: "3:4",
    titleSnapshot: "新品发布",
    posX: 400,
    posY: 0,
    attemptSeq: 1,
    revision: 1,
    status: "queued",
    taskId: null,
    historyCoverId: null,
    localFilePath: null,
    exportWarning: null,
    errorCode: null,
    errorMessage: null,
    createdAt: 1_764_000_000,
    updatedAt: 1_764_000_000,
    ...overrides,
  };
}

export function makeImageCard(id: string, overrides: Partial<CanvasImageCard> = {}): CanvasImageCard {
  return {
    id,
    projectId: "proj_a",
    title: "参考图",
    aspectRatio: "3:4",
    naturalWidth: 900,
    naturalHeight: 1200,
    localFilePath: `/data/uploads/${id}.png`,
    posX: 0,
    posY: 600,
    createdAt: 1_764_000_000,
    updatedAt: 1_764_000_000,
    ...overrides,
  };
}

export function makeSummary(id: string, overrides: Partial<CanvasProjectSummary> = {}): CanvasProjectSummary {
  return {
    id,
    name: `工程 ${id}`,
    generatorCount: 0,
    resultCount: 0,
    createdAt: 1_764_000_000,
    updatedAt: 1_764_000_000,
    ...overrides,
  };
}

export function makeSnapshot(projectId: string, overrides: Partial<CanvasProjectSnapshot> = {}): CanvasProjectSnapshot {
  const snapshot: CanvasProjectSnapshot = {
    project: makeSummary(projectId),
    viewport: { x: 0, y: 0, zoom: 0.9 },
    generatorCards: [],
    batches: [],
    resultCards: [],
    imageCards: [],
    ...overrides,
  };
  snapshot.project = {
    ...snapshot.project,
    generatorCount: snapshot.generatorCards.length,
    resultCount: snapshot.resultCards.length,
  };
  return snapshot;
}

export function makeTemplate(overrides: Partial<CoverTemplateRecord> = {}): CoverTemplateRecord {
  return {
    id: "tpl_cutout_001",
    groupId: "grp_default",
    title: "抠图模板",
    localAssetPath: "/builtin/templates/tpl_cutout_001.webp",
    nativeAspectRatio: "3:4",
    recommendedWorkflowId: "cover_retitle_rebg_v1",
    exampleMainTitle: "示例主标题",
    exampleSubTitle: "示例副标题",
    defaultPopFx: "pop_out",
    isBuiltin: true,
    createdAt: 1_764_000_000,
    updatedAt: 1_764_000_000,
    ...overrides,
  };
}

export function makePersona(id: string, overrides: Partial<PersonaPhoto> = {}): PersonaPhoto {
  return {
    id,
    label: "本人出镜照",
    localFilePath: `/data/personas/${id}.png`,
    isDefault: false,
    createdAt: 1_764_000_000,
    ...overrides,
  };
}

export function makeHistoryCover(id: string, overrides: Partial<HistoryCover> = {}): HistoryCover {
  return {
    id,
    projectIdSnapshot: "proj_a",
    projectNameSnapshot: "工程 proj_a",
    workflowId: "viral_cover_recreate_v1",
    aspectRatio: "3:4",
    qualityTier: "2K",
    titleSnapshot: "新品发布",
    localFilePath: `/data/covers/${id}.png`,
    exportWarning: null,
    createdAt: 1_764_000_000,
    ...overrides,
  };
}
