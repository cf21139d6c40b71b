// The in-memory backend of the page in an ordinary browser. It starts from the demo workspace and
// lives as long as the page. Every answer is a promise of a deep copy; a refusal rejects it with
// the backend's own {code, message}.

import type { HistoryCoverAddedEvent, ResultCard } from "../api/types";
import { createDemoWorkspace } from "./demoWorkspace";
import { clearKieKey, saveKieKey, saveSettings } from "./previewAccount";
import type { PreviewBackendApi } from "./previewBackendApi";
import {
  createCanvasImageCard,
  createGeneratorCard,
  deleteCanvasImageCard,
  deleteGeneratorCard,
  deleteResultCard,
  promoteImageCard,
  promoteResultCard,
  updateGeneratorCard,
} from "./previewCards";
import { createPreviewClock, type PreviewClockOptions } from "./previewClock";
import type { PreviewContext } from "./previewContext";
import { dispatchBatch } from "./previewDispatch";
import { deleteHistory } from "./previewHistory";
import {
  addCustomTemplate,
  createTemplateGroup,
  deleteTemplateGroup,
  deleteTemplateItem,
  librarySnapshot,
  moveTemplateItem,
  renameTemplateGroup,
  renameTemplateItem,
  seedBuiltinTemplatesIfEmpty,
} from "./previewLibrary";
import { addProductLogo, deleteProductLogo, updateProductLogo } from "./previewLogos";
import { addPersonaDataUrl, deletePersona, setDefaultPersona } from "./previewPersonas";
import {
  createProject,
  deleteProject,
  firstProject,
  loadProject,
  projectSummaries,
  projectView,
  renameProject,
  saveLayout,
} from "./previewProjects";

export type PreviewBackendOptions = PreviewClockOptions;

export function createPreviewBackend(options: PreviewBackendOptions = {}): PreviewBackendApi {
  const context: PreviewContext = {
    workspace: createDemoWorkspace(),
    clock: createPreviewClock(options),
    listeners: new Set<(card: ResultCard) => void>(),
    historyListeners: new Set<(event: HistoryCoverAddedEvent) => void>(),
  };
  const { workspace, clock } = context;

  // Runs the step now, so a refusal is a rejected promise and the answer a copy taken at once.
  const answer = <T>(step: () => T): Promise<T> => {
    try {
      return Promise.resolve(structuredClone(step()));
    } catch (refusal) {
      return Promise.reject(refusal);
    }
  };

  return {
    listeners: context.listeners,
    historyListeners: context.historyListeners,

    seedBuiltinTemplatesIfEmpty: (rows) => seedBuiltinTemplatesIfEmpty(workspace, rows),
    getBootstrap: () =>
      answer(() => ({
        apiKey: workspace.apiKey,
        settings: workspace.settings,
        projects: projectSummaries(workspace),
        activeProject: projectView(firstProject(workspace)),
        personas: workspace.personas,
        templateLibrary: librarySnapshot(workspace),
        productLogos: workspace.productLogos,
      })),

    saveKieKey: (key) => answer(() => saveKieKey(workspace, key)),
    clearKieKey: () => answer(() => clearKieKey(workspace)),
    saveSettings: (settings) => answer(() => saveSettings(workspace, settings)),

    listProjects: () => answer(() => projectSummaries(workspace)),
    loadProject: (projectId) => answer(() => loadProject(workspace, projectId)),
    createProject: (name) => answer(() => createProject(workspace, clock, name)),
    renameProject: (projectId, name) => answer(() => renameProject(workspace, projectId, name)),
    deleteProject: (projectId) => answer(() => deleteProject(workspace, clock, projectId)),
    // There is no layout engine here: tidying up moves nothing.
    autoArrange: (projectId) => answer(() => loadProject(workspace, projectId)),
    saveLayout: (projectId, viewport, positions) =>
      answer(() => saveLayout(workspace, projectId, viewport, positions)),

    createGeneratorCard: (projectId, workflowId, posX, posY, params) =>
      answer(() => createGeneratorCard(workspace, clock, projectId, workflowId, posX, posY, params)),
    updateGeneratorCard: (cardId, workflowId, params, markRatiosCustomized) =>
      answer(() => updateGeneratorCard(workspace, cardId, workflowId, params, markRatiosCustomized)),
    deleteGeneratorCard: (cardId) => answer(() => deleteGeneratorCard(workspace, cardId)),
    deleteResultCard: (resultCardId) => answer(() => deleteResultCard(workspace, resultCardId)),
    promoteResultCard: (resultCardId) => answer(() => promoteResultCard(workspace, clock, resultCardId)),
    createCanvasImageCard: (projectId, title, posX, posY, localFilePath) =>
      answer(() => createCanvasImageCard(workspace, clock, projectId, title, posX, posY, localFilePath)),
    deleteCanvasImageCard: (imageCardId) => answer(() => deleteCanvasImageCard(workspace, imageCardId)),
    promoteImageCard: (imageCardId) => answer(() => promoteImageCard(workspace, clock, imageCardId)),
    dispatchBatch: (generatorCardId, workflowId, params) =>
      answer(() => dispatchBatch(context, generatorCardId, workflowId, params)),

    addPersonaDataUrl: (label, dataUrl, makeDefault) =>
      answer(() => addPersonaDataUrl(workspace, clock, label, dataUrl, makeDefault)),
    setDefaultPersona: (personaId) => answer(() => setDefaultPersona(workspace, personaId)),
    deletePersona: (personaId) => answer(() => deletePersona(workspace, personaId)),
    listPersonas: () => answer(() => workspace.personas),
    listHistory: () => answer(() => workspace.history),
    deleteHistory: (historyId) => answer(() => deleteHistory(workspace, historyId)),

    loadTemplateLibrary: () => answer(() => librarySnapshot(workspace)),
    createTemplateGroup: (name) => answer(() => createTemplateGroup(workspace, clock, name)),
    renameTemplateGroup: (groupId, name) => answer(() => renameTemplateGroup(workspace, groupId, name)),
    deleteTemplateGroup: (groupId, deleteTemplates) =>
      answer(() => deleteTemplateGroup(workspace, groupId, deleteTemplates)),
    addCustomTemplate: (groupId, title, localAssetPath, nativeAspectRatio) =>
      answer(() => addCustomTemplate(workspace, clock, groupId, title, localAssetPath, nativeAspectRatio)),
    renameTemplateItem: (templateId, title) => answer(() => renameTemplateItem(workspace, templateId, title)),
    moveTemplateItem: (templateId, targetGroupId) =>
      answer(() => moveTemplateItem(workspace, templateId, targetGroupId)),
    deleteTemplateItem: (templateId) => answer(() => deleteTemplateItem(workspace, templateId)),

    listProductLogos: () => answer(() => workspace.productLogos),
    addProductLogo: (name, keywords, localAssetPath) =>
      answer(() => addProductLogo(workspace, clock, name, keywords, localAssetPath)),
    updateProductLogo: (logoId, name, keywords, localAssetPath) =>
      answer(() => updateProductLogo(workspace, clock, logoId, name, keywords, localAssetPath)),
    deleteProductLogo: (logoId) => answer(() => deleteProductLogo(workspace, logoId)),
  };
}

// The page's one preview backend, made when its script loads.
export const previewBackend: PreviewBackendApi = createPreviewBackend();
