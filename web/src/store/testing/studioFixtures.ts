// Small records for the store's tests; each takes the fields a case cares about.

import type {
  BootstrapPayload,
  CanvasImageCard,
  CanvasProjectSnapshot,
  CanvasProjectSummary,
  CoverTemplateRecord,
  GeneratorCard,
  GeneratorCardParams,
  HistoryCover,
  HistoryCoverAddedEvent,
  PersonaPhoto,
  ProductLogoRecord,
  ResultCard,
  TemplateGroup,
  TemplateLibrarySnapshot,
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

export function makeTemplateGroup(id: string, overrides: Partial<TemplateGroup> = {}): TemplateGroup {
  return {
    id,
    name: id === "grp_default" ? "默认分组" : `分组 ${id}`,
    sortOrder: 0,
    isDefault: id === "grp_default",
    templateCount: 0,
    createdAt: 1_764_000_000,
    ...overrides,
  };
}

// A template library whose templates are `count` custom templates of the given group.
export function makeLibrary(groups: TemplateGroup[], count = 0, groupId = "grp_default"): TemplateLibrarySnapshot {
  const templates = Array.from({ length: count }, (_, index) =>
    makeTemplate({ id: `tpl_custom_${index + 1}`, groupId, title: `模板 ${index + 1}`, isBuiltin: false }),
  );
  return { groups, templates };
}

export function makeProductLogo(id: string, overrides: Partial<ProductLogoRecord> = {}): ProductLogoRecord {
  return {
    id,
    name: `产品 ${id}`,
    keywords: [`产品 ${id}`],
    localAssetPath: `/data/logos/${id}.png`,
    isBuiltin: false,
    createdAt: 1_764_000_000,
    updatedAt: 1_764_000_000,
    ...overrides,
  };
}

export function makeBootstrapPayload(overrides: Partial<BootstrapPayload> = {}): BootstrapPayload {
  const activeProject = overrides.activeProject ?? makeSnapshot("proj_a");
  return {
    apiKey: { configured: true, maskedKey: "sk-a••••1234" },
    settings: {
      theme: "dark",
      proxyMode: "system",
      manualProxyUrl: "http://127.0.0.1:7890",
      autoExportEnabled: false,
      autoExportDir: "",
      preferredRatios: ["9:16"],
      hasCustomizedRatios: true,
    },
    projects: [makeSummary(activeProject.project.id), makeSummary("proj_b")],
    activeProject,
    personas: [makePersona("per_1", { isDefault: true })],
    templateLibrary: makeLibrary([makeTemplateGroup("grp_default")], 2),
    productLogos: [makeProductLogo("logo_1")],
    ...overrides,
  };
}

export function makeCoverEvent(id: string, exportWarning: string | null = null): HistoryCoverAddedEvent {
  return { cover: makeHistoryCover(id), exportWarning, resultCardPresent: true };
}
