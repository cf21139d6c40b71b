// Where cards dropped at a canvas point go: centred on the pointer, near the top of the card.
// Image cards (280 wide) are placed by their top-left corner; a generator card made from a
// template is placed so the pointer lands on its upper part.

import type { CanvasPoint } from "./screenToCanvasBridge";

export function droppedImageCardsPosition(point: CanvasPoint): CanvasPoint {
  return { x: point.x - 140, y: point.y - 140 };
}

export function droppedTemplateCardPosition(point: CanvasPoint): CanvasPoint {
  return { x: point.x - 180, y: point.y - 80 };
}
