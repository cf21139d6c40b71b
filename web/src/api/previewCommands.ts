import { kFallbackAppVersion, kUpdateUnavailable, noUpdate } from "./appUpdater";
import type { BrowserFacilities } from "./browserFacilities";
import type { ModeClient } from "./desktopCommands";
import { fileStem, pathStem } from "./fileReading";
import type { PreviewBackendApi } from "../preview/previewBackendApi";
import type { ConnectivityProbeResult, ErrorPayload, TemplateLibrarySnapshot } from "./types";

export const kPreviewCredits = 1280;
export const kPreviewExportDirectory = "/Users/demo/Desktop/Lumacrest导出";
export const kImageCardSpacing = 312;

const kPreviewConnectivity: ConnectivityProbeResult = {
  reachable: true,
  latencyMs: 68,
  statusCode: 200,
  detail: "浏览器预览模式：模拟 Kie.ai 连通正常（68 ms）",
};

const kRetryUnsupported: ErrorPayload = { code: "UNSUPPORTED", message: "桌面端模式支持真实重试" };

// Preview mode: the page runs in an ordinary browser. The preview backend answers in place of the
// commands, files are read in the page as data: URLs, and the shell's facilities become the
// browser's own (downloads, full screen, new tabs) or fixed answers.
export function createPreviewCommands(preview: PreviewBackendApi, browser: BrowserFacilities): ModeClient {
  async function pickImage<T>(use: (dataUrl: string) => Promise<T>): Promise<T | null> {
    const dataUrl = await browser.pickImageFileAsDataUrl();
    return dataUrl === null ? null : use(dataUrl);
  }

  function subscribe<T>(handlers: Set<(value: T) => void>, handler: (value: T) => void) {
    // A handler of its own per subscription, so two subscriptions of one function stay apart.
    const listener = (value: T) => handler(value);
    handlers.add(listener);
    return Promise.resolve(async () => {
      handlers.delete(listener);
    });
  }

  return {
    bootstrap: async () => preview.getBootstrap(),
    saveKieApiKey: async (apiKey) => preview.saveKieKey(apiKey),
    clearKieApiKey: async () => preview.clearKieKey(),
    fetchKieCredits: async () => ({ credits: kPreviewCredits }),
    saveSettings: async (settings) => preview.saveSettings(settings),
    testConnectivity: async () => ({ ...kPreviewConnectivity }),

    listProjects: async () => preview.listProjects(),
    createProject: async (name) => preview.createProject(name),
    renameProject: async (projectId, name) => preview.renameProject(projectId, name),
    deleteProject: async (projectId) => preview.deleteProject(projectId),
    loadProject: async (projectId) => preview.loadProject(projectId),
    autoArrangeProject: async (projectId) => preview.autoArrange(projectId),
    saveCanvasLayout: async (projectId, viewport, positions) => preview.saveLayout(projectId, viewport, positions),

    createGeneratorCard: async (projectId, workflowId, posX, posY, initialParams) =>
      preview.createGeneratorCard(projectId, workflowId, posX, posY, initialParams),
    updateGeneratorCard: async (cardId, workflowId, params, markRatiosCustomized) =>
      preview.updateGeneratorCard(cardId, workflowId, params, markRatiosCustomized),
    deleteGeneratorCard: async (cardId) => preview.deleteGeneratorCard(cardId),
    deleteResultCard: async (resultCardId) => preview.deleteResultCard(resultCardId),
    promoteResultCard: async (resultCardId) => preview.promoteResultCard(resultCardId),

    createCanvasImageCardFromFile: async (projectId, file, posX, posY) => {
      const title = fileStem(file) || "本地参考图";
      return preview.createCanvasImageCard(projectId, title, posX, posY, await browser.readFileAsDataUrl(file));
    },
    // One after another, so that cards without a position take the preview backend's next place.
    createCanvasImageCardsFromPaths: async (projectId, paths, startX, startY) => {
      const cards = [];
      for (const [index, path] of paths.entries()) {
        const posX = startX === null ? null : startX + kImageCardSpacing * index;
        cards.push(await preview.createCanvasImageCard(projectId, pathStem(path) || "本地参考图", posX, startY, path));
      }
      return cards;
    },
    importDroppedAdHocImageFromPath: async (path) => ({ localFilePath: path, title: pathStem(path) || "拖入参考图" }),
    deleteCanvasImageCard: async (imageCardId) => preview.deleteCanvasImageCard(imageCardId),
    promoteImageCard: async (imageCardId) => preview.promoteImageCard(imageCardId),

    dispatchBatch: async (generatorCardId, workflowId, params) =>
      preview.dispatchBatch(generatorCardId, workflowId, params),
    retryResultCard: async () => {
      throw { ...kRetryUnsupported };
    },

    pickAndImportImageFile: async () => browser.pickImageFileAsDataUrl(),
    importClipboardBlob: async (blob) => browser.readFileAsDataUrl(blob),

    pickAndAddPersona: (makeDefault) =>
      pickImage((dataUrl) => preview.addPersonaDataUrl("本人出镜照", dataUrl, makeDefault)),
    setDefaultPersona: async (personaId) => preview.setDefaultPersona(personaId),
    deletePersona: async (personaId) => preview.deletePersona(personaId),

    createTemplateGroup: async (name) => preview.createTemplateGroup(name),
    renameTemplateGroup: async (groupId, name) => preview.renameTemplateGroup(groupId, name),
    deleteTemplateGroup: async (groupId, deleteTemplates) => preview.deleteTemplateGroup(groupId, deleteTemplates),
    pickAndImportTemplates: (groupId) =>
      pickImage((dataUrl) => preview.addCustomTemplate(groupId, "上传自定义模板", dataUrl)),
    importCustomTemplateFile: async (groupId, file) => {
      const title = fileStem(file) || "自定义封面模板";
      return preview.addCustomTemplate(groupId, title, await browser.readFileAsDataUrl(file));
    },
    importDroppedTemplatesFromPaths: async (groupId, paths) => {
      let library: TemplateLibrarySnapshot | null = null;
      for (const path of paths) {
        library = await preview.addCustomTemplate(groupId, pathStem(path) || "自定义封面模板", path);
      }
      return library ?? preview.loadTemplateLibrary();
    },
    renameTemplateItem: async (templateId, title) => preview.renameTemplateItem(templateId, title),
    moveTemplateItem: async (templateId, targetGroupId) => preview.moveTemplateItem(templateId, targetGroupId),
    deleteTemplateItem: async (templateId) => preview.deleteTemplateItem(templateId),

    // The preview keeps no filters: every cover, newest first.
    listHistoryCovers: async () => preview.listHistory(),
    deleteHistoryCover: async (historyId) => preview.deleteHistory(historyId),

    listProductLogos: async () => preview.listProductLogos(),
    pickAndAddProductLogo: (name, keywords) =>
      pickImage((dataUrl) => preview.addProductLogo(name?.trim() || "自定义产品", keywords ?? [], dataUrl)),
    importProductLogoFile: async (name, keywords, file) => {
      const logoName = name.trim() || fileStem(file) || "自定义产品";
      return preview.addProductLogo(logoName, keywords, await browser.readFileAsDataUrl(file));
    },
    updateProductLogo: async (logoId, name, keywords) => preview.updateProductLogo(logoId, name, keywords),
    pickAndReplaceProductLogoImage: (logoId, name, keywords) =>
      pickImage((dataUrl) => preview.updateProductLogo(logoId, name, keywords, dataUrl)),
    deleteProductLogo: async (logoId) => preview.deleteProductLogo(logoId),

    copyCoverToClipboard: async (filePath) => browser.copyImageToClipboard(filePath),
    saveCoverAs: async (srcPath, suggestedName) => {
      browser.downloadFile(srcPath, suggestedName);
      return suggestedName;
    },
    pickDirectory: async () => kPreviewExportDirectory,
    startNativeDrag: async () => undefined,
    setWindowFullscreen: async (fullscreen) => browser.setFullscreen(fullscreen),

    openExternalUrl: async (url) => {
      if (url) browser.openInNewTab(url);
    },
    onResultCardUpdated: (handler) => subscribe(preview.listeners, handler),
    onHistoryCoverAdded: (handler) => subscribe(preview.historyListeners, handler),
    onNativeFileDrop: async () => async () => undefined,
    getAppVersion: async () => kFallbackAppVersion,
    checkForAppUpdate: async () => noUpdate(kFallbackAppVersion),
    downloadAndInstallAppUpdate: async () => {
      throw { ...kUpdateUnavailable };
    },
  };
}
