// What the page asks of the backend: one method per command it uses, the three pushed events and
// the shell's facilities. The command client implements it for both modes (the desktop shell, or
// the browser preview backend); the studio store is built on any implementation, so tests hand it
// a fake.

import type {
  ApiKeyStatus,
  AppSettings,
  BootstrapPayload,
  CanvasImageCard,
  CanvasProjectSnapshot,
  CanvasProjectSummary,
  CanvasViewport,
  ConnectivityProbeResult,
  CreditBalance,
  DispatchBatchResponse,
  DroppedImageImportResult,
  GeneratorCard,
  GeneratorCardParams,
  HistoryCover,
  HistoryCoverAddedEvent,
  NativeFileDropPayload,
  NodePositionPatch,
  PersonaPhoto,
  ProductLogoRecord,
  ResultCard,
  TemplateLibrarySnapshot,
  UpdateCheckResult,
} from "./types";

export type Unsubscribe = () => Promise<void>;

// Install progress in whole percent, or null while the total size is unknown.
export type UpdateProgressHandler = (percent: number | null) => void;

export interface StudioClient {
  isDesktop(): boolean;

  bootstrap(): Promise<BootstrapPayload>;
  saveKieApiKey(apiKey: string): Promise<CreditBalance>;
  clearKieApiKey(): Promise<ApiKeyStatus>;
  fetchKieCredits(): Promise<CreditBalance>;
  saveSettings(settings: AppSettings): Promise<AppSettings>;
  testConnectivity(proxyMode: string, manualProxyUrl: string): Promise<ConnectivityProbeResult>;

  listProjects(): Promise<CanvasProjectSummary[]>;
  createProject(name: string): Promise<CanvasProjectSnapshot>;
  renameProject(projectId: string, name: string): Promise<CanvasProjectSummary>;
  deleteProject(projectId: string): Promise<CanvasProjectSummary[]>;
  loadProject(projectId: string): Promise<CanvasProjectSnapshot>;
  autoArrangeProject(projectId: string): Promise<CanvasProjectSnapshot>;
  saveCanvasLayout(
    projectId: string,
    viewport: CanvasViewport | null,
    positions: NodePositionPatch[],
  ): Promise<void>;

  createGeneratorCard(
    projectId: string,
    workflowId: string,
    posX: number | null,
    posY: number | null,
    initialParams: Partial<GeneratorCardParams>,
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

  createCanvasImageCardFromFile(
    projectId: string,
    file: File,
    posX: number | null,
    posY: number | null,
  ): Promise<CanvasImageCard>;
  createCanvasImageCardsFromPaths(
    projectId: string,
    paths: string[],
    startX: number | null,
    startY: number | null,
  ): Promise<CanvasImageCard[]>;
  importDroppedAdHocImageFromPath(path: string): Promise<DroppedImageImportResult>;
  deleteCanvasImageCard(imageCardId: string): Promise<void>;
  promoteImageCard(imageCardId: string): Promise<GeneratorCard>;

  dispatchBatch(
    generatorCardId: string,
    workflowId: string,
    params: GeneratorCardParams,
  ): Promise<DispatchBatchResponse>;
  retryResultCard(resultCardId: string): Promise<ResultCard>;

  pickAndImportImageFile(): Promise<string | null>;
  importClipboardBlob(blob: Blob): Promise<string>;

  pickAndAddPersona(makeDefault: boolean): Promise<PersonaPhoto | null>;
  setDefaultPersona(personaId: string): Promise<PersonaPhoto[]>;
  deletePersona(personaId: string): Promise<PersonaPhoto[]>;

  createTemplateGroup(name: string): Promise<TemplateLibrarySnapshot>;
  renameTemplateGroup(groupId: string, name: string): Promise<TemplateLibrarySnapshot>;
  deleteTemplateGroup(groupId: string, deleteTemplates: boolean): Promise<TemplateLibrarySnapshot>;
  pickAndImportTemplates(groupId: string): Promise<TemplateLibrarySnapshot | null>;
  importCustomTemplateFile(groupId: string, file: File): Promise<TemplateLibrarySnapshot>;
  importDroppedTemplatesFromPaths(groupId: string, paths: string[]): Promise<TemplateLibrarySnapshot>;
  renameTemplateItem(templateId: string, title: string): Promise<TemplateLibrarySnapshot>;
  moveTemplateItem(templateId: string, targetGroupId: string): Promise<TemplateLibrarySnapshot>;
  deleteTemplateItem(templateId: string): Promise<TemplateLibrarySnapshot>;

  listHistoryCovers(
    aspectRatio?: string | null,
    projectId?: string | null,
    searchQuery?: string | null,
  ): Promise<HistoryCover[]>;
  deleteHistoryCover(historyId: string): Promise<string[]>;

  listProductLogos(): Promise<ProductLogoRecord[]>;
  pickAndAddProductLogo(name?: string | null, keywords?: string[] | null): Promise<ProductLogoRecord[] | null>;
  importProductLogoFile(name: string, keywords: string[], file: File): Promise<ProductLogoRecord[]>;
  updateProductLogo(logoId: string, name: string, keywords: string[]): Promise<ProductLogoRecord[]>;
  pickAndReplaceProductLogoImage(
    logoId: string,
    name: string,
    keywords: string[],
  ): Promise<ProductLogoRecord[] | null>;
  deleteProductLogo(logoId: string): Promise<ProductLogoRecord[]>;

  copyCoverToClipboard(filePath: string): Promise<void>;
  saveCoverAs(srcPath: string, suggestedName: string): Promise<string | null>;
  pickDirectory(): Promise<string | null>;
  startNativeDrag(filePath: string): Promise<void>;
  setWindowFullscreen(fullscreen: boolean): Promise<void>;

  openExternalUrl(url: string | null | undefined): Promise<void>;
  onResultCardUpdated(handler: (card: ResultCard) => void): Promise<Unsubscribe>;
  onHistoryCoverAdded(handler: (event: HistoryCoverAddedEvent) => void): Promise<Unsubscribe>;
  onNativeFileDrop(handler: (payload: NativeFileDropPayload) => void): Promise<Unsubscribe>;
  getAppVersion(): Promise<string>;
  checkForAppUpdate(): Promise<UpdateCheckResult>;
  downloadAndInstallAppUpdate(onProgress?: UpdateProgressHandler): Promise<void>;
}
