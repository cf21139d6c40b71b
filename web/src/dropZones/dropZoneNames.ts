// The places of the page that take dropped image files, how they are marked in the document, and
// which wins where they overlap (the lower rank: the persona slot lies inside its card, which lies
// on the canvas).

import type { DropTarget } from "../store/studioState";

export const DROP_ZONE_ATTRIBUTE = "data-drop-zone";
export const DROP_ZONE_CARD_ID_ATTRIBUTE = "data-card-id";

export const DROP_ZONE_RANKS = {
  "template-library-modal": 1,
  "template-library": 2,
  "generator-persona": 3,
  "generator-ref": 4,
  "infinite-canvas": 5,
} as const;

export type DropZoneName = keyof typeof DROP_ZONE_RANKS;

export function isDropZoneName(value: string | null | undefined): value is DropZoneName {
  return value != null && Object.hasOwn(DROP_ZONE_RANKS, value);
}

export function sameDropTarget(a: DropTarget | null, b: DropTarget | null): boolean {
  if (a === null || b === null) return a === b;
  return a.zone === b.zone && (a.cardId ?? "") === (b.cardId ?? "");
}

// A template dragged out of the templates drawer carries its id under this type.
export const TEMPLATE_DRAG_TYPE = "application/lumacrest-template-id";

export const UNSUPPORTED_DROP_MESSAGE = "当前仅支持拖入 PNG / JPG / WebP 格式的图片文件";
