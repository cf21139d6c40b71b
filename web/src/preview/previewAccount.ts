// The service key and the settings. No key is checked or kept: only its mask is.

import type { ApiKeyStatus, AppSettings, CreditBalance } from "../api/types";
import { notConfiguredKey, type PreviewWorkspace } from "./demoWorkspace";
import { refuse } from "./previewRefusal";

// What the preview reports as the balance of any key.
export const PREVIEW_CREDITS = 1280;

export function saveKieKey(workspace: PreviewWorkspace, key: string): CreditBalance {
  workspace.apiKey = { configured: true, maskedKey: maskKey(key) };
  return { credits: PREVIEW_CREDITS };
}

// First and last four characters (code points), untrimmed, whatever the key's length.
export function maskKey(key: string): string {
  const characters = Array.from(key);
  return `${characters.slice(0, 4).join("")}••••${characters.slice(-4).join("")}`;
}

export function clearKieKey(workspace: PreviewWorkspace): ApiKeyStatus {
  workspace.apiKey = notConfiguredKey();
  return workspace.apiKey;
}

export function saveSettings(workspace: PreviewWorkspace, settings: AppSettings): AppSettings {
  if (settings.autoExportEnabled && !(settings.autoExportDir ?? "").trim()) {
    refuse("VALIDATION_ERROR", "开启自动同步导出前，请先选择一个有效的本地导出文件夹");
  }
  workspace.settings = structuredClone(settings);
  return workspace.settings;
}
