// Records that cross the command channel, in the backend's wire form (camelCase keys). Whole
// seconds are plain numbers; nullable members are `T | null`, never optional.

export interface ErrorPayload {
  code: string;
  message: string;
}

export type ProxyMode = "system" | "direct" | "manual";

export interface AppSettings {
  theme: string;
  proxyMode: ProxyMode | string;
  manualProxyUrl: string;
  autoExportEnabled: boolean;
  autoExportDir: string;
  preferredRatios: string[];
  hasCustomizedRatios: boolean;
}

export interface ApiKeyStatus {
  configured: boolean;
  maskedKey: string | null;
}

export interface CreditBalance {
  credits: number;
}

export interface ConnectivityProbeResult {
  reachable: boolean;
  latencyMs: number;
  statusCode: number | null;
  detail: string;
}

export interface CanvasViewport {
  x: number;
  y: number;
  zoom: number;
}

export type NodeKind = "generator" | "result" | "image";

export interface NodePositionPatch {
  id: string;
  nodeKind: NodeKind | string;
  posX: number;
  posY: number;
}

export interface CanvasProjectSummary {
  id: string;
  name: string;
  generatorCount: number;
  resultCount: number;
  createdAt: number;
  updatedAt: number;
}

// Every key the backend knows; a card's stored params may carry keys this page does not know,
// which a save sends back unchanged.
export interface GeneratorCardParams {
  refImageSource: string;
  refTemplateTitle: string | null;
  personaImagePath: string | null;
  faceMode: string;
  titleMode: string;
  mainTitle: string;
  subTitle: string;
  extraPrompt: string;
  customLogoPaths: string[];
  excludedAutoLogoIds: string[];
  selectedLogoIds: string[];
  titleStyle: string;
  subjectPopFx: string;
  replaceBgEnabled: boolean;
  replaceBgMode: string;
  bgImagePath: string | null;
  bgPromptText: string;
  modelId: string;
  qualityTier: string;
  aspectRatios: string[];
  [unknownKey: string]: unknown;
}

export interface GeneratorCard {
  id: string;
  projectId: string;
  workflowId: string;
  sourceResultCardId: string | null;
  posX: number;
  posY: number;
  params: GeneratorCardParams;
  createdAt: number;
  updatedAt: number;
}

export interface GenerationBatch {
  id: string;
  projectId: string;
  generatorCardId: string;
  workflowId: string;
  requiresPersona: boolean;
  batchIndex: number;
  qualityTier: string;
  boundModel: string;
  resolution: string;
  promptSnapshot: string;
  paramsSnapshot: GeneratorCardParams;
  createdAt: number;
}

export type ResultCardStatus = "queued" | "uploading" | "generating" | "succeeded" | "failed";

export interface ResultCard {
  id: string;
  jobId: string;
  projectId: string;
  batchId: string;
  batchIndex: number;
  generatorCardId: string;
  aspectRatio: string;
  titleSnapshot: string;
  posX: number;
  posY: number;
  attemptSeq: number;
  revision: number;
  status: ResultCardStatus | string;
  taskId: string | null;
  historyCoverId: string | null;
  localFilePath: string | null;
  exportWarning: string | null;
  errorCode: string | null;
  errorMessage: string | null;
  createdAt: number;
  updatedAt: number;
}

export interface CanvasImageCard {
  id: string;
  projectId: string;
  title: string;
  aspectRatio: string;
  naturalWidth: number;
  naturalHeight: number;
  localFilePath: string;
  posX: number;
  posY: number;
  createdAt: number;
  updatedAt: number;
}

export interface CanvasProjectSnapshot {
  project: CanvasProjectSummary;
  viewport: CanvasViewport;
  generatorCards: GeneratorCard[];
  batches: GenerationBatch[];
  resultCards: ResultCard[];
  imageCards: CanvasImageCard[];
}

export interface HistoryCover {
  id: string;
  projectIdSnapshot: string;
  projectNameSnapshot: string;
  workflowId: string;
  aspectRatio: string;
  qualityTier: string;
  titleSnapshot: string;
  localFilePath: string;
  exportWarning: string | null;
  createdAt: number;
}

export interface HistoryCoverAddedEvent {
  cover: HistoryCover;
  exportWarning: string | null;
  resultCardPresent: boolean;
}

export interface PersonaPhoto {
  id: string;
  label: string;
  localFilePath: string;
  isDefault: boolean;
  createdAt: number;
}

export interface TemplateGroup {
  id: string;
  name: string;
  sortOrder: number;
  isDefault: boolean;
  templateCount: number;
  createdAt: number;
}

export interface CoverTemplateRecord {
  id: string;
  groupId: string;
  title: string;
  localAssetPath: string;
  nativeAspectRatio: string;
  recommendedWorkflowId: string;
  exampleMainTitle: string;
  exampleSubTitle: string;
  defaultPopFx: string;
  isBuiltin: boolean;
  createdAt: number;
  updatedAt: number;
}

export interface TemplateLibrarySnapshot {
  groups: TemplateGroup[];
  templates: CoverTemplateRecord[];
}

export interface ProductLogoRecord {
  id: string;
  name: string;
  keywords: string[];
  localAssetPath: string;
  isBuiltin: boolean;
  createdAt: number;
  updatedAt: number;
}

export interface BootstrapPayload {
  apiKey: ApiKeyStatus;
  settings: AppSettings;
  projects: CanvasProjectSummary[];
  activeProject: CanvasProjectSnapshot;
  personas: PersonaPhoto[];
  templateLibrary: TemplateLibrarySnapshot;
  productLogos: ProductLogoRecord[];
}

export interface DispatchBatchResponse {
  batch: GenerationBatch;
  resultCards: ResultCard[];
}

export interface DroppedImageImportResult {
  localFilePath: string;
  title: string;
}

export interface NativeFileDropPayload {
  kind: "enter" | "over" | "drop" | "leave";
  clientX: number;
  clientY: number;
  paths: string[];
  imagePaths: string[];
}

// A row of /builtin/workflows.json; the page reads the keys it needs and keeps the rest.
export interface WorkflowRow {
  workflow_id: string;
  [key: string]: unknown;
}

export interface UpdateCheckResult {
  available: boolean;
  currentVersion: string;
  version: string | null;
  body: string;
  date: string | null;
}
