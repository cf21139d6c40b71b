// The logos drawer's search and the files its list takes when they are dropped on it.

import type { ProductLogoRecord } from "../api/types";
import { isImageFileName, type FileLike } from "../dropZones/imageFiles";
import { trimUnicodeWhitespace } from "../rules/unicodeWhitespace";

// A logo is shown when its name or one of its trigger words holds the trimmed search text,
// compared in lower case; an empty search shows every logo. Order is the list's.
export function filterLogos(logos: readonly ProductLogoRecord[], search: string): readonly ProductLogoRecord[] {
  const needle = trimUnicodeWhitespace(search).toLowerCase();
  if (needle === "") return logos;
  return logos.filter(
    (logo) =>
      logo.name.toLowerCase().includes(needle) ||
      logo.keywords.some((keyword) => keyword.toLowerCase().includes(needle)),
  );
}

// The list is more generous than the drop zones: any image type passes here, and the backend's
// image check turns away what it cannot read (a GIF) with its own message.
export function logoDropImages<F extends FileLike>(files: ArrayLike<F> | null | undefined): F[] {
  if (files == null) return [];
  return Array.from(files).filter((file) => isImageFileName(file.name) || file.type.startsWith("image/"));
}
