// A command client for the store's tests: every method is a mock that fails with "unexpected call"
// until a test gives it an answer, so a call the test did not plan for shows up as an error toast.

import { vi, type Mock } from "vitest";
import type { StudioClient } from "../../api/studioClient";

export type FakeStudioClient = { [K in keyof StudioClient]: Mock<StudioClient[K]> };

function unexpected<K extends keyof StudioClient>(name: K): Mock<StudioClient[K]> {
  const refuse = () => Promise.reject(new Error(`unexpected call of ${name}`));
  return vi.fn(refuse as unknown as StudioClient[K]);
}

export function createFakeStudioClient(): FakeStudioClient {
  return {
    isDesktop: vi.fn(() => false),
    bootstrap: unexpected("bootstrap"),
    saveKieApiKey: unexpected("saveKieApiKey"),
    clearKieApiKey: unexpected("clearKieApiKey"),
    fetchKieCredits: unexpected("fetchKieCredits"),
    saveSettings: unexpected("saveSettings"),
    testConnectivity: unexpected("testConnectivity"),
    listProjects: unexpected("listProjects"),
    createProject: unexpected("createProject"),
    renameProject: unexpected("renameProject"),
    deleteProject: unexpected("deleteProject"),
    loadProject: unexpected("loadProject"),
    autoArrangeProject: unexpected("autoArrangeProject"),
    saveCanvasLayout: unexpected("saveCanvasLayout"),
    createGeneratorCard: unexpected("createGeneratorCard"),
    updateGeneratorCard: unexpected("updateGeneratorCard"),
    deleteGeneratorCard: unexpected("deleteGeneratorCard"),
    deleteResultCard: unexpected("deleteResultCard"),
    promoteResultCard: unexpected("promoteResultCard"),
    createCanvasImageCardFromFile: unexpected("createCanvasImageCardFromFile"),
    createCanvasImageCardsFromPaths: unexpected("createCanvasImageCardsFromPaths"),
    importDroppedAdHocImageFromPath: unexpected("importDroppedAdHocImageFromPath"),
    deleteCanvasImageCard: unexpected("deleteCanvasImageCard"),
    promoteImageCard: unexpected("promoteImageCard"),
    dispatchBatch: unexpected("dispatchBatch"),
    retryResultCard: unexpected("retryResultCard"),
    pickAndImportImageFile: unexpected("pickAndImportImageFile"),
    importClipboardBlob: unexpected("importClipboardBlob"),
    pickAndAddPersona: unexpected("pickAndAddPersona"),
    setDefaultPersona: unexpected("setDefaultPersona"),
    deletePersona: unexpected("deletePersona"),
    createTemplateGroup: unexpected("createTemplateGroup"),
    renameTemplateGroup: unexpected("renameTemplateGroup"),
    deleteTemplateGroup: unexpected("deleteTemplateGroup"),
    pickAndImportTemplates: unexpected("pickAndImportTemplates"),
    importCustomTemplateFile: unexpected("importCustomTemplateFile"),
    importDroppedTemplatesFromPaths: unexpected("importDroppedTemplatesFromPaths"),
    renameTemplateItem: unexpected("renameTemplateItem"),
    moveTemplateItem: unexpected("moveTemplateItem"),
    deleteTemplateItem: unexpected("deleteTemplateItem"),
    listHistoryCovers: unexpected("listHistoryCovers"),
    deleteHistoryCover: unexpected("deleteHistoryCover"),
    listProductLogos: unexpected("listProductLogos"),
    pickAndAddProductLogo: unexpected("pickAndAddProductLogo"),
    importProductLogoFile: unexpected("importProductLogoFile"),
    updateProductLogo: unexpected("updateProductLogo"),
    pickAndReplaceProductLogoImage: unexpected("pickAndReplaceProductLogoImage"),
    deleteProductLogo: unexpected("deleteProductLogo"),
    copyCoverToClipboard: unexpected("copyCoverToClipboard"),
    saveCoverAs: unexpected("saveCoverAs"),
    pickDirectory: unexpected("pickDirectory"),
    startNativeDrag: unexpected("startNativeDrag"),
    setWindowFullscreen: unexpected("setWindowFullscreen"),
    openExternalUrl: unexpected("openExternalUrl"),
    onResultCardUpdated: unexpected("onResultCardUpdated"),
    onHistoryCoverAdded: unexpected("onHistoryCoverAdded"),
    onNativeFileDrop: unexpected("onNativeFileDrop"),
    getAppVersion: unexpected("getAppVersion"),
    checkForAppUpdate: unexpected("checkForAppUpdate"),
    downloadAndInstallAppUpdate: unexpected("downloadAndInstallAppUpdate"),
  };
}

// A promise the test settles by hand, to hold a reply while it changes the store.
export function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}
