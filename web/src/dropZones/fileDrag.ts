// Tells a drag of files from every other drag the page sees, above all a template dragged out of
// the templates drawer, which is never a file drag.

import { TEMPLATE_DRAG_TYPE } from "./dropZoneNames";

export interface DragDataLike {
  types: ArrayLike<string> | Iterable<string>;
  files?: { length: number } | null;
}

export interface DragEventLike {
  dataTransfer: DragDataLike | null;
}

function dragTypes(data: DragDataLike): string[] {
  return Array.from(data.types ?? []);
}

export function isTemplateDrag(event: DragEventLike): boolean {
  return event.dataTransfer !== null && dragTypes(event.dataTransfer).includes(TEMPLATE_DRAG_TYPE);
}

export function isFileDrag(event: DragEventLike): boolean {
  const data = event.dataTransfer;
  if (!data) return false;
  const types = dragTypes(data);
  if (types.includes(TEMPLATE_DRAG_TYPE)) return false;
  return types.includes("Files") || (data.files?.length ?? 0) > 0;
}
