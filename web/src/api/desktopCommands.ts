import { createAppUpdater } from "./appUpdater";
import { fileStem } from "./fileReading";
import { requireShell, type ShellAccess } from "./shellInterface";
import type { StudioClient } from "./studioClient";

// The client's methods apart from the mode test, as one mode answers them.
export type ModeClient = Omit<StudioClient, "isDesktop">;

export const kResultCardUpdatedEvent = "generation://card-updated";
export const kHistoryCoverAddedEvent = "generation://history-cover-added";
export const kNativeFileDropEvent = "lumacrest://native-file-drop";

// Desktop mode: every method is one named command of the backend, or one of the shell's own
// facilities. Argument objects use the command table's keys; optional values travel as null.
// Image bytes go as the body of the call, which the backend takes for its "bytes" argument.
// Nothing here logs: arguments carry the API key.
export function createDesktopCommands(access: ShellAccess): ModeClient {
  const shell = () => requireShell(access);
  const updater = createAppUpdater(shell);

  async function call<T>(cmd: string, args: object = {}): Promise<T> {
    return (await shell().invoke(cmd, args)) as T;
  }
  async function upload<T>(cmd: string, args: object, bytes: Blob): Promise<T> {
    return (await shell().invokeWithBytes(cmd, args, bytes)) as T;
  }
  async function subscribe<T>(event: string, handler: (payload: T) => void) {
    const unlisten = await shell().listen(event, ({ payload }) => handler(payload as T));
    return async () => {
      await unlisten();
    };
  }

  return {
    bootstrap: () => call("bootstrap_studio"),
    saveKieApiKey: (apiKey) => call("save_kie_api_key", { apiKey }),
    clearKieApiKey: () => call("clear_kie_api_key"),
    fetchKieCredits: () => call("fetch_kie_credits"),
    saveSettings: (settings) => call("save_app_settings", { settings }),
    testConnectivity: (proxyMode, manualProxyUrl) =>
      call("test_network_connectivity", { network: { proxyMode, manualProxyUrl } }),

    listProjects: () => call("list_projects"),
    createProject: (name) => call("create_project", { name }),
    renameProject: (projectId, name) => call("rename_project", { projectId, name }),
    deleteProject: (projectId) => call("delete_project", { projectId }),
    loadProject: (projectId) => call("load_project", { projectId }),
    autoArrangeProject: (projectId) => call("auto_arrange_project", { projectId }),
    saveCanvasLayout: (projectId, viewport, positions) =>
      call("save_canvas_layout", { projectId, viewport: viewport ?? null, positions }),

    createGeneratorCard: (projectId, workflowId, posX, posY, initialParams) =>
      call("create_generator_card", { projectId, workflowId, posX: posX ?? null, posY: posY ?? null, initialParams }),
    updateGeneratorCard: (cardId, workflowId, params, markRatiosCustomized) =>
      call("update_generator_card", { cardId, workflowId, params, markRatiosCustomized }),
    deleteGeneratorCard: (cardId) => call("delete_generator_card", { cardId }),
    deleteResultCard: (resultCardId) => call("delete_result_card", { resultCardId }),
    promoteResultCard: (resultCardId) => call("promote_result_card", { resultCardId }),

    createCanvasImageCardFromFile: (projectId, file, posX, posY) =>
      upload(
        "create_canvas_image_card_from_bytes",
        { projectId, title: fileStem(file) || "本地参考图", posX: posX ?? null, posY: posY ?? null },
        file,
      ),
    createCanvasImageCardsFromPaths: (projectId, paths, startX, startY) =>
      call("create_canvas_image_cards_from_paths", {
        projectId,
        paths,
        startX: startX ?? null,
        startY: startY ?? null,
      }),
    importDroppedAdHocImageFromPath: (path) => call("import_dropped_ad_hoc_image_from_path", { path }),
    deleteCanvasImageCard: (imageCardId) => call("delete_canvas_image_card", { imageCardId }),
    promoteImageCard: (imageCardId) => call("promote_image_card", { imageCardId }),

    dispatchBatch: (generatorCardId, workflowId, params) =>
      call("dispatch_generation_batch", { generatorCardId, workflowId, params }),
    retryResultCard: (resultCardId) => call("retry_result_card", { resultCardId }),

    pickAndImportImageFile: () => call("pick_and_import_image_dialog"),
    importClipboardBlob: (blob) => upload("import_ad_hoc_image_bytes", {}, blob),

    pickAndAddPersona: (makeDefault) => call("pick_and_add_persona_dialog", { makeDefault }),
    setDefaultPersona: (personaId) => call("set_default_persona", { personaId }),
    deletePersona: (personaId) => call("delete_persona", { personaId }),

    createTemplateGroup: (name) => call("create_template_group", { name }),
    renameTemplateGroup: (groupId, name) => call("rename_template_group", { groupId, name }),
    deleteTemplateGroup: (groupId, deleteTemplates) => call("delete_template_group", { groupId, deleteTemplates }),
    pickAndImportTemplates: (groupId) => call("pick_and_import_templates_dialog", { groupId }),
    importCustomTemplateFile: (groupId, file) =>
      upload("import_custom_template_bytes", { groupId, title: fileStem(file) || "自定义封面模板" }, file),
    importDroppedTemplatesFromPaths: (groupId, paths) =>
      call("import_dropped_templates_from_paths", { groupId, paths }),
    renameTemplateItem: (templateId, title) => call("rename_template_item", { templateId, title }),
    moveTemplateItem: (templateId, targetGroupId) => call("move_template_item", { templateId, targetGroupId }),
    deleteTemplateItem: (templateId) => call("delete_template_item", { templateId }),

    listHistoryCovers: (aspectRatio, projectId, searchQuery) =>
      call("list_history_covers", {
        aspectRatio: aspectRatio ?? null,
        projectId: projectId ?? null,
        searchQuery: searchQuery ?? null,
      }),
    deleteHistoryCover: (historyId) => call("delete_history_cover", { historyId }),

    listProductLogos: () => call("list_product_logos"),
    pickAndAddProductLogo: (name, keywords) =>
      call("pick_and_add_product_logo_dialog", { name: name ?? null, keywords: keywords ?? null }),
    importProductLogoFile: (name, keywords, file) =>
      upload("import_product_logo_bytes", { name: name.trim() || fileStem(file) || "自定义产品", keywords }, file),
    updateProductLogo: (logoId, name, keywords) => call("update_product_logo", { logoId, name, keywords }),
    pickAndReplaceProductLogoImage: (logoId, name, keywords) =>
      call("pick_and_replace_product_logo_image_dialog", { logoId, name, keywords }),
    deleteProductLogo: (logoId) => call("delete_product_logo", { logoId }),

    copyCoverToClipboard: (filePath) => call("copy_cover_to_clipboard", { filePath }),
    saveCoverAs: (srcPath, suggestedName) => call("export_cover_dialog", { srcPath, suggestedName }),
    pickDirectory: () => call("pick_export_directory_dialog"),
    startNativeDrag: (filePath) => call("start_cover_native_drag", { filePath }),
    setWindowFullscreen: (fullscreen) => call("set_window_fullscreen", { fullscreen }),

    openExternalUrl: async (url) => {
      if (!url) return;
      await call("plugin:opener|open_url", { url });
    },
    onResultCardUpdated: (handler) => subscribe(kResultCardUpdatedEvent, handler),
    onHistoryCoverAdded: (handler) => subscribe(kHistoryCoverAddedEvent, handler),
    onNativeFileDrop: (handler) => subscribe(kNativeFileDropEvent, handler),
    getAppVersion: () => updater.appVersion(),
    checkForAppUpdate: () => updater.check(),
    downloadAndInstallAppUpdate: (onProgress) => updater.install(onProgress),
  };
}
