// The file name the page proposes when a cover is saved by hand: "{stem}_{ratio}_{six digits}.png".
// Auto-export copies are named by the backend under a rule of its own.

import { cutCodePoints } from "./codePoints";
import { trimUnicodeWhitespace } from "./unicodeWhitespace";

// Characters no file name should hold on any desktop: path separators, the reserved punctuation
// of other systems, and every control character.
const kUnsafeInName = /[/\\:*?"<>|\u0000-\u001f\u007f]/gu;
const kMaxStemLength = 36;
const kFallbackStem = "Lumacrest封面";

export function exportStem(title: string | null | undefined): string {
  const cleaned = trimUnicodeWhitespace(title ?? "").replace(kUnsafeInName, "_");
  return cutCodePoints(cleaned, kMaxStemLength).replace(/^_+|_+$/gu, "") || kFallbackStem;
}

// createdAt is in seconds since the epoch; without one the current time stands in.
export function suggestedExportName(
  title: string | null | undefined,
  ratio: string,
  createdAt: number | null | undefined,
  nowSeconds: () => number = () => Date.now() / 1000,
): string {
  const seconds = createdAt != null && Number.isFinite(createdAt) ? createdAt : nowSeconds();
  const number = String(Math.abs(Math.floor(seconds)) % 1_000_000).padStart(6, "0");
  return `${exportStem(title)}_${ratio.replace(":", "x")}_${number}.png`;
}
