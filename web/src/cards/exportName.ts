// The file name the page proposes when a cover or an image is saved under a name of the user's
// choice: "{stem}_{ratio}_{number}.{extension}". The stem is cut by code points and loses every
// character a desktop file system refuses or shows badly, as the backend's own export names do;
// the extension is that of the stored file, so a JPEG is never offered as a ".png".

import { cutCodePoints } from "../rules/codePoints";
import { trimUnicodeWhitespace } from "../rules/unicodeWhitespace";

export const DEFAULT_EXPORT_STEM = "Lumacrest封面";

const kMaxStemCodePoints = 36;
const kNumberModulus = 1_000_000;

// Path separators, characters Windows refuses and every control character (U+0000-U+001F, U+007F).
const kUnsafeStemCharacter = /[/\\:*?"<>|\u0000-\u001F\u007F]/gu;

export type ExportExtension = "png" | "jpg" | "webp";

// The extension a copy of the stored image keeps: "jpg" for a JPEG, "webp" for a WebP, else "png".
// A data: address (the browser preview's images) names its type instead of an extension.
export function exportExtensionOf(source: string | null | undefined): ExportExtension {
  const text = trimUnicodeWhitespace(source ?? "").toLowerCase();
  const dataType = /^data:image\/([a-z0-9.+-]+)[;,]/u.exec(text)?.[1];
  const kind = dataType ?? /\.([a-z0-9]+)$/u.exec(text.split(/[?#]/u)[0])?.[1];
  if (kind === "jpeg" || kind === "jpg") return "jpg";
  if (kind === "webp") return "webp";
  return "png";
}

export function exportStem(title: string | null | undefined): string {
  const replaced = trimUnicodeWhitespace(title ?? "").replace(kUnsafeStemCharacter, "_");
  const stem = cutCodePoints(replaced, kMaxStemCodePoints).replace(/^_+|_+$/gu, "");
  return stem === "" ? DEFAULT_EXPORT_STEM : stem;
}

// Six digits of the creation second: the magnitude of its floor, modulo one million.
export function exportNumber(createdAt: number | null | undefined, nowMs: number = Date.now()): string {
  const seconds = typeof createdAt === "number" && Number.isFinite(createdAt) ? createdAt : nowMs / 1000;
  return String(Math.abs(Math.floor(seconds)) % kNumberModulus).padStart(6, "0");
}

export interface ExportNameInput {
  title: string | null | undefined;
  aspectRatio: string | null | undefined;
  createdAt: number | null | undefined;
  // The stored file (or address) the copy is made from; it gives the extension.
  source?: string | null;
}

export function suggestedExportName(input: ExportNameInput, nowMs: number = Date.now()): string {
  const ratio = (input.aspectRatio ?? "").replace(":", "x");
  const extension = exportExtensionOf(input.source);
  return `${exportStem(input.title)}_${ratio}_${exportNumber(input.createdAt, nowMs)}.${extension}`;
}
