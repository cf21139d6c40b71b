// Finds the drop zone under a window point from the stack of elements there, topmost first.
// A dialog on top blocks every zone beneath it, except the template picker, which is a zone
// itself; its dimmed backdrop lets drops through to what lies under it.

import type { DropTarget } from "../store/studioState";
import {
  DROP_ZONE_ATTRIBUTE,
  DROP_ZONE_CARD_ID_ATTRIBUTE,
  DROP_ZONE_RANKS,
  isDropZoneName,
} from "./dropZoneNames";

export type ElementsFromPoint = (x: number, y: number) => readonly Element[];

const MODAL_ZONE_SELECTOR = `[${DROP_ZONE_ATTRIBUTE}="template-library-modal"]`;
const ANY_ZONE_SELECTOR = `[${DROP_ZONE_ATTRIBUTE}]`;

// The document's own query, or its single-element form where that is all there is.
export function documentElementsFromPoint(doc: Document = document): ElementsFromPoint {
  return (x, y) => {
    if (typeof doc.elementsFromPoint === "function") return doc.elementsFromPoint(x, y);
    const element = doc.elementFromPoint(x, y);
    return element ? [element] : [];
  };
}

function dialogAllowsDrops(stack: readonly Element[]): boolean {
  const dialog = stack.find((element) => element.getAttribute("role") === "dialog");
  if (!dialog) return true;
  return dialog.matches(MODAL_ZONE_SELECTOR) || dialog.querySelector(MODAL_ZONE_SELECTOR) !== null;
}

function lowestRankedZone(stack: readonly Element[]): Element | null {
  let best: Element | null = null;
  let bestRank = Infinity;
  for (const element of stack) {
    const zoneElement = element.closest(ANY_ZONE_SELECTOR);
    const zone = zoneElement?.getAttribute(DROP_ZONE_ATTRIBUTE);
    if (!zoneElement || !isDropZoneName(zone)) continue;
    if (DROP_ZONE_RANKS[zone] < bestRank) {
      best = zoneElement;
      bestRank = DROP_ZONE_RANKS[zone];
    }
  }
  return best;
}

export function hitTestDropZone(x: number, y: number, elementsFromPoint: ElementsFromPoint): DropTarget | null {
  if (!Number.isFinite(x) || !Number.isFinite(y) || x < 0 || y < 0) return null;
  const stack = elementsFromPoint(x, y);
  if (stack.length === 0 || !dialogAllowsDrops(stack)) return null;
  const zoneElement = lowestRankedZone(stack);
  if (!zoneElement) return null;
  const target: DropTarget = { zone: zoneElement.getAttribute(DROP_ZONE_ATTRIBUTE)! };
  const cardId = zoneElement.getAttribute(DROP_ZONE_CARD_ID_ATTRIBUTE);
  if (cardId) target.cardId = cardId;
  return target;
}
