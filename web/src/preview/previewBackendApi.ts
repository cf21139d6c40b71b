// The in-memory stand-in for the backend when the page runs in an ordinary browser. The command
// client calls these in preview mode; a refusal is thrown (or rejected) as an ErrorPayload
// {code, message} with the backend's codes and texts. Every record handed out is a deep copy.

import type {
  ApiKeyStatus,
  AppSettings,
  BootstrapPayload,
  CanvasImageCard,
  CanvasProjectSnapshot,
  CanvasProjectSummary,
  CanvasViewport,
  CreditBalance,
  DispatchBatchResponse,
  GeneratorCard,
  GeneratorCardParams,
  HistoryCover,
  HistoryCoverAddedEvent,
  NodePositionPatch,
  PersonaPhoto,
  ProductLogoRecord,
  ResultCard,
  TemplateLibrarySnapshot,
} from "../api/types";

// A row of /builtin/templates.json, as the file writes it.
export interface BuiltinTemplateRow {
  template_id: string;
  title: string;
  native_aspect_ratio: string;
  local_asset_path: string;
  recommended_workflow_id: string;
  example_main_title?: string | null;
  example_sub_title?: string | null;
  default_pop_fx?: string | null;
  [key: string]: unknown;
}

export interface PreviewBackendApi {
  readonly listeners: Set<(card: ResultCard) => void>;
  readonly historyListeners: Set<(event: HistoryCoverAddedEvent) => void>;

  seedBuiltinTemplatesIfEmpty(rows: BuiltinTemplateRow[]): void;
  getBootstrap(): Promise<BootstrapPayload>;

  saveKieKey(key: string): Promise<CreditBalance>;
  clearKieKey(): Promise<ApiKeyStatus>;
  saveSettings(settings: AppSettings): Promise<AppSettings>;

  listProjects(): Promise<CanvasProjectSummary[]>;
  loadProject(projectId: string): Promise<CanvasProjectSnapshot>;
  createProject(name: string): Promise<CanvasProjectSnapshot>;
  renameProject(projectId: string, name: string): Promise<CanvasProjectSummary>;
  deleteProject(projectId: string): Promise<CanvasProjectSummary[]>;
  autoArrange(projectId: string): Promise<CanvasProjectSnapshot>;
  saveLayout(projectId: string, viewport: CanvasViewport | null, positions: NodePositionPatch[]): Promise<void>;

  createGeneratorCard(
    projectId: string,
    workflowId: string,
    posX: number | null,
    posY: number | null,
    params: Partial<GeneratorCardParams>,
  ): Promise<GeneratorCard>;
  updateGeneratorCard(
    cardId: string,
    workflowId: string,
    params: GeneratorCardParams,
    markRatiosCustomized: boolean,
  ): Promise<GeneratorCard>;
  deleteGeneratorCard(cardId: string): Promise<void>;
  deleteResultCard(resultCardId: string): Promise<void>;
  promoteResultCard(resultCardId: string): Promise<GeneratorCard>;
  createCanvasImageCard(
    projectId: string,
    title: string,
    posX: number | null,
    posY: number | null,
    localFilePath: string,
  ): Promise<CanvasImageCard>;
  deleteCanvasImageCard(imageCardId: string): Promise<void>;
  promoteImageCard(imageCardId: string): Promise<GeneratorCard>;
  dispatchBatch(
    generatorCardId: string,
    workflowId: string,
    params: GeneratorCardParams,
  ): Promise<DispatchBatchResponse>;

  addPersonaDataUrl(label: string | null, dataUrl: string, makeDefault: boolean): Promise<PersonaPhoto>;
  setDefaultPersona(personaId: string): Promise<PersonaPhoto[]>;
  deletePersona(personaId: string): Promise<PersonaPhoto[]>;
  listPersonas(): Promise<PersonaPhoto[]>;
  listHistory(): Promise<HistoryCover[]>;
  deleteHistory(historyId: string): Promise<string[]>;

  loadTemplateLibrary(): Promise<TemplateLibrarySnapshot>;
  createTemplateGroup(name: string): Promise<TemplateLibrarySnapshot>;
  renameTemplateGroup(groupId: string, name: string): Promise<TemplateLibrarySnapshot>;
  deleteTemplateGroup(groupId: string, deleteTemplates: boolean): Promise<TemplateLibrarySnapshot>;
  addCustomTemplate(
    groupId: string,
    title: string,
    localAssetPath: string,
    nativeAspectRatio?: string,
  ): Promise<TemplateLibrarySnapshot>;
  renameTemplateItem(templateId: string, title: string): Promise<TemplateLibrarySnapshot>;
  moveTemplateItem(templateId: string, targetGroupId: string): Promise<TemplateLibrarySnapshot>;
  deleteTemplateItem(templateId: string): Promise<TemplateLibrarySnapshot>;

  listProductLogos(): Promise<ProductLogoRecord[]>;
  addProductLogo(name: string, keywords: string[], localAssetPath: string): Promise<ProductLogoRecord[]>;
  updateProductLogo(
    logoId: string,
    name: string,
    keywords: string[],
    localAssetPath?: string,
  ): Promise<ProductLogoRecord[]>;
  deleteProductLogo(logoId: string): Promise<ProductLogoRecord[]>;
}
