import type { LumacrestShell } from "./shellInterface";
import type { UpdateProgressHandler } from "./studioClient";
import type { ErrorPayload, UpdateCheckResult } from "./types";

export const kFallbackAppVersion = "0.1.2";
export const kUpdateProgressEvent = "lumacrest://update-progress";

export const kUpdateUnavailable: ErrorPayload = {
  code: "UPDATE_UNAVAILABLE",
  message: "当前没有可安装的新版本",
};

// The shell's answer to a check that found a newer release; `rid` names the held offer.
interface UpdateOffer {
  rid: number;
  currentVersion: string;
  version: string;
  body?: string | null;
  date?: string | null;
}

type ProgressEvent =
  | { event: "Started"; contentLength: number | null }
  | { event: "Progress"; chunkLength: number }
  | { event: "Finished" };

export function noUpdate(currentVersion: string): UpdateCheckResult {
  return { available: false, currentVersion, version: null, body: "", date: null };
}

// The shell's updater as the page uses it. It holds the one pending update: the offer found by
// the last check, released when the next check starts and cleared once installed.
export function createAppUpdater(shell: () => LumacrestShell) {
  let pending: number | null = null;

  async function appVersion(): Promise<string> {
    try {
      const version = await shell().invoke("plugin:app|version", {});
      return typeof version === "string" ? version : kFallbackAppVersion;
    } catch {
      return kFallbackAppVersion;
    }
  }

  async function releasePending(): Promise<void> {
    if (pending === null) return;
    const rid = pending;
    pending = null;
    try {
      await shell().invoke("plugin:resource|close", { rid });
    } catch {
      // A handle the shell no longer holds needs no release.
    }
  }

  async function check(): Promise<UpdateCheckResult> {
    const currentVersion = await appVersion();
    await releasePending();
    const offer = (await shell().invoke("plugin:updater|check", {})) as UpdateOffer | null;
    if (offer === null || offer === undefined) return noUpdate(currentVersion);
    pending = offer.rid;
    return {
      available: true,
      currentVersion,
      version: offer.version,
      body: offer.body ?? "",
      date: offer.date ?? null,
    };
  }

  async function install(onProgress?: UpdateProgressHandler): Promise<void> {
    if (pending === null) throw { ...kUpdateUnavailable };
    const rid = pending;
    const track = progressTracker(onProgress);
    const unlisten = await shell().listen(kUpdateProgressEvent, ({ payload }) => track(payload as ProgressEvent));
    try {
      await shell().invoke("plugin:updater|download_and_install", { rid });
    } finally {
      await unlisten().catch(() => undefined);
    }
    if (pending === rid) pending = null;
    await shell().invoke("plugin:process|restart", {});
  }

  return { appVersion, check, install, pendingUpdate: () => pending };
}

// Whole percentages of the received bytes, capped at 100; null while the total is unknown.
function progressTracker(onProgress?: UpdateProgressHandler) {
  let total = 0;
  let received = 0;
  return (progress: ProgressEvent) => {
    switch (progress?.event) {
      case "Started":
        total = progress.contentLength ?? 0;
        received = 0;
        onProgress?.(0);
        break;
      case "Progress":
        received += progress.chunkLength;
        onProgress?.(total > 0 ? Math.min(100, Math.round((received / total) * 100)) : null);
        break;
      case "Finished":
        onProgress?.(100);
        break;
    }
  };
}
