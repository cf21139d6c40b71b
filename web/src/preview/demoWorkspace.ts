// The workspace an ordinary browser starts from: one project holding one demo card, the default
// settings, the default template group and the built-in logos. Every call builds it anew, so a
// backend never shares an object with another one.

import type {
  ApiKeyStatus,
  AppSettings,
  CanvasProjectSnapshot,
  CoverTemplateRecord,
  GeneratorCard,
  HistoryCover,
  PersonaPhoto,
  ProductLogoRecord,
  TemplateGroup,
} from "../api/types";
import { defaultSettings } from "../api/defaultSettings";
import { builtinLogoRecords } from "./builtinLogos";
import { namedCardParams } from "./previewCardParams";

// The one time stamp of every demo record (whole seconds).
export const DEMO_TIME = 1_764_000_000;

export const DEFAULT_GROUP_ID = "grp_default";
export const PERSONA_WORKFLOW_ID = "viral_cover_recreate_v1";
export const RETITLE_WORKFLOW_ID = "cover_retitle_rebg_v1";
export const DEFAULT_PROJECT_NAME = "默认爆款封面画布";

const kPreviewProjectId = "proj_preview_01";
const kDemoCardId = "gen_demo_01";

// Everything the preview backend keeps. Lists are changed in place; a simulated job holds on to
// the project object it was started for.
export interface PreviewWorkspace {
  apiKey: ApiKeyStatus;
  settings: AppSettings;
  projects: Map<string, CanvasProjectSnapshot>;
  personas: PersonaPhoto[];
  history: HistoryCover[];
  deletedBuiltinTemplateIds: Set<string>;
  templateGroups: TemplateGroup[];
  templates: CoverTemplateRecord[];
  templatesSeeded: boolean;
  productLogos: ProductLogoRecord[];
}

export function notConfiguredKey(): ApiKeyStatus {
  return { configured: false, maskedKey: null };
}

export function createDemoWorkspace(): PreviewWorkspace {
  const project = demoProject();
  return {
    apiKey: notConfiguredKey(),
    settings: defaultSettings(),
    projects: new Map([[project.project.id, project]]),
    personas: [],
    history: [],
    deletedBuiltinTemplateIds: new Set(),
    templateGroups: [defaultGroup()],
    templates: [],
    templatesSeeded: false,
    productLogos: builtinLogoRecords(DEMO_TIME),
  };
}

function defaultGroup(): TemplateGroup {
  return {
    id: DEFAULT_GROUP_ID,
    name: "默认分组",
    sortOrder: 0,
    isDefault: true,
    templateCount: 0,
    createdAt: DEMO_TIME,
  };
}

function demoProject(): CanvasProjectSnapshot {
  return {
    project: {
      id: kPreviewProjectId,
      name: DEFAULT_PROJECT_NAME,
      generatorCount: 1,
      resultCount: 0,
      createdAt: DEMO_TIME,
      updatedAt: DEMO_TIME,
    },
    viewport: { x: 40, y: 40, zoom: 0.9 },
    generatorCards: [demoCard()],
    batches: [],
    resultCards: [],
    imageCards: [],
  };
}

function demoCard(): GeneratorCard {
  const params = namedCardParams({
    refImageSource: "/builtin/templates/tpl_cutout_001.webp",
    refTemplateTitle: "手绘数据故事四宫格",
    personaImagePath: "/builtin/templates/tpl_cutout_002.webp",
    mainTitle: "如何用数据讲好你的故事",
    subTitle: "分享20个常用数据动态图",
    aspectRatios: ["3:4", "16:9"],
  });
  return {
    id: kDemoCardId,
    projectId: kPreviewProjectId,
    workflowId: PERSONA_WORKFLOW_ID,
    sourceResultCardId: null,
    posX: 80,
    posY: 80,
    params,
    createdAt: DEMO_TIME,
    updatedAt: DEMO_TIME,
  };
}
