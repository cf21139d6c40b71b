// Checking for a newer release of the studio and installing it. A check never starts while
// another check or an install runs, so the client's held update cannot be replaced mid-install.

import { normalizeError } from "../api/errors";
import type { StoreContext } from "./storeContext";

// The host of the release feed that development builds are configured with: it resolves nowhere,
// so a check from such a build fails with a message naming it.
export const PLACEHOLDER_UPDATE_FEED_HOST = "updates.lumacrest.invalid";

export const DEV_BUILD_UPDATE_NOTE = "当前为本地开发构建，正式发版后将自动连接阿里云更新源";

export interface AppUpdateActions {
  checkForUpdates(silent?: boolean): Promise<void>;
  installAvailableUpdate(): Promise<void>;
}

function checkFailureNote(message: string): string {
  if (message.includes(PLACEHOLDER_UPDATE_FEED_HOST) || message.includes("dns")) return DEV_BUILD_UPDATE_NOTE;
  return `检查更新失败：${message}`;
}

export function createAppUpdateSlice({ client, set, get }: StoreContext): AppUpdateActions {
  return {
    async checkForUpdates(silent = false) {
      const before = get();
      if (before.updateChecking || before.updateInstalling) return;
      set(silent ? { updateChecking: true } : { updateChecking: true, updateStatusNote: null });
      try {
        const result = await client.checkForAppUpdate();
        const version = result.available && result.version ? result.version : null;
        const latestNote = `当前已是最新版本（v${result.currentVersion}）`;
        set({
          appVersion: result.currentVersion,
          updateChecking: false,
          availableUpdate: version === null ? null : { version, body: result.body, date: result.date },
          updateStatusNote: version !== null ? `发现新版本 v${version}` : silent ? null : latestNote,
        });
        if (version !== null) {
          get().pushToast("info", `发现 Lumacrest 新版本 v${version}，可点击顶部或设置页一键更新`);
        } else if (!silent) {
          get().pushToast("success", latestNote);
        }
      } catch (error) {
        const note = checkFailureNote(normalizeError(error).message);
        // The check released the update an earlier check held, so there is nothing left to install.
        set({ updateChecking: false, availableUpdate: null, updateStatusNote: silent ? null : note });
        if (!silent) get().pushToast("error", note);
      }
    },
    async installAvailableUpdate() {
      const before = get();
      if (before.updateInstalling || before.availableUpdate === null) return;
      set({ updateInstalling: true, updateProgress: 0 });
      try {
        // On success the client restarts the studio; nothing is left to do here.
        await client.downloadAndInstallAppUpdate((percent) => set({ updateProgress: percent }));
      } catch (error) {
        const { message } = normalizeError(error);
        set({ updateInstalling: false, updateProgress: null, updateStatusNote: `下载或安装更新失败：${message}` });
        get().pushToast("error", `自动更新失败：${message}`);
      }
    },
  };
}
