import type { AppSettings } from "../api/types";

// The ratios a card was saved or dispatched with become the ratios of the next new card. The
// backend stores the same values itself when it handles the command, so this only mirrors them
// locally; an empty list remembers nothing.
export function rememberRatios(settings: AppSettings, aspectRatios: readonly string[]): AppSettings {
  if (aspectRatios.length === 0) return settings;
  return { ...settings, preferredRatios: aspectRatios.slice(), hasCustomizedRatios: true };
}
