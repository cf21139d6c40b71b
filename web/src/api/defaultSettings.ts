// The backend's own settings defaults: what the page shows until the start-up payload brings the
// stored settings, and what the browser preview starts from.

import type { AppSettings } from "./types";

export const DEFAULT_SETTINGS: Readonly<AppSettings> = Object.freeze({
  theme: "light",
  proxyMode: "system",
  manualProxyUrl: "http://127.0.0.1:7890",
  autoExportEnabled: false,
  autoExportDir: "",
  preferredRatios: Object.freeze(["3:4"]) as string[],
  hasCustomizedRatios: false,
});

// A copy of its own, lists included, for a holder that changes it.
export function defaultSettings(): AppSettings {
  return { ...DEFAULT_SETTINGS, preferredRatios: [...DEFAULT_SETTINGS.preferredRatios] };
}
