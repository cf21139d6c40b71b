// The minimap's colours: fixed pop colours per kind of card, the selected card outlined in magenta,
// and the view rectangle outlined in magenta over a dimmed surround.

import type { CardNode } from "./cardGraph";

export const MINIMAP_WIDTH = 204;
export const MINIMAP_HEIGHT = 140;
export const MINIMAP_MASK_COLOUR = "rgba(17, 17, 17, 0.18)";
export const MINIMAP_VIEW_OUTLINE = "#FF2E63";
export const MINIMAP_STROKE_WIDTH = 2.5;

const FILLS: Record<CardNode["type"], string> = {
  generatorCard: "#FFD600",
  imageCard: "#00E676",
  resultCard: "#00D2FF",
};

export function minimapNodeFill(node: CardNode): string {
  return FILLS[node.type] ?? FILLS.resultCard;
}

export function minimapNodeOutline(node: CardNode): string {
  return node.selected ? "#FF2E63" : "#111111";
}
