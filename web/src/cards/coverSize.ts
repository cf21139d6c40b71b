// The size of copy a result card asks the shell for: the smallest of the shell's fixed long sides
// that still has a pixel for every screen pixel of the cover at the canvas's zoom, so the card
// looks as it would with the stored file, at a fraction of the memory. Covers are stored at 2K and
// 4K and drawn a few hundred points wide.

import { CARD_WIDTHS } from "../canvas/viewMath";

// The long sides the shell makes copies at; above the largest the card loads the file itself.
export const COVER_LONG_SIDES = [256, 512, 1024, 2048] as const;

// Width over height of the image box for each ratio the card keeps; every other ratio is 3 : 4
// (as resultImageBoxRatio draws it).
const kBoxShapes: Record<string, number> = { "16:9": 16 / 9, "4:3": 4 / 3, "9:16": 9 / 16 };
const kDefaultBoxShape = 3 / 4;

// The image box's long side in canvas points; the card's own width bounds the box's.
export function resultCoverLongSide(aspectRatio: string): number {
  const shape = kBoxShapes[aspectRatio] ?? kDefaultBoxShape;
  const width = CARD_WIDTHS.resultCard;
  return Math.max(width, width / shape);
}

// The fixed long side at or above the cover's long side on screen, none above the largest.
export function coverLongSide(longSidePoints: number, zoom: number, pixelRatio: number): number | null {
  const onScreen = longSidePoints * zoom * (pixelRatio > 0 ? pixelRatio : 1);
  return COVER_LONG_SIDES.find((side) => side >= onScreen) ?? null;
}

// The copy size a result card asks for at the zoom and pixel ratio it is drawn at.
export function resultCoverSide(aspectRatio: string, zoom: number, pixelRatio: number): number | null {
  return coverLongSide(resultCoverLongSide(aspectRatio), zoom, pixelRatio);
}
