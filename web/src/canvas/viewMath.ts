// The view's arithmetic: zoom steps about the view centre, 100 %, fitting every card, the zoom
// dock's percentage and limits, and window points to canvas points. A canvas point p is shown at
// p × zoom + (x, y) from the canvas element's top-left corner.

import type { CanvasViewport } from "../api/types";
import type { CardNode } from "./cardGraph";

export const MIN_ZOOM = 0.05;
export const MAX_ZOOM = 2.5;
export const FIT_MAX_ZOOM = 1.2;
export const ZOOM_IN_FACTOR = 1.25;
export const ZOOM_OUT_FACTOR = 0.8;

export const ZOOM_STEP_DURATION_MS = 150;
export const ACTUAL_SIZE_DURATION_MS = 180;
export const FIT_DURATION_MS = 220;

const FALLBACK_ZOOM = 0.9;
const FALLBACK_VIEW_SIZE: ViewSize = { width: 1280, height: 800 };
const SMALLEST_ZOOM_CHANGE = 0.0005;
// Fitting leaves the cards 1 / 1.18 of the view's width and height.
const FIT_SPAN = 1.18;

export const CARD_WIDTHS = { generatorCard: 412, resultCard: 280, imageCard: 280 } as const;

export interface ViewSize {
  width: number;
  height: number;
}

export interface Point {
  x: number;
  y: number;
}

export interface CanvasRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

// The zoom to compute with: a broken or non-positive zoom counts as 0.9.
export function usableZoom(zoom: number | null | undefined): number {
  return typeof zoom === "number" && Number.isFinite(zoom) && zoom > 0 ? zoom : FALLBACK_ZOOM;
}

// Drops the binary noise of a product (1.5625 × 1.25 is 1.953125, not 1.9531249999…), so that a
// decimal half really is a half.
function decimalClean(value: number): number {
  return Number(value.toPrecision(12));
}

// Four decimals, an exact half rounding up.
export function roundZoom(value: number): number {
  return Math.round(decimalClean(value * 10_000)) / 10_000;
}

export function clampZoom(zoom: number, min = MIN_ZOOM, max = MAX_ZOOM): number {
  return Math.min(max, Math.max(min, zoom));
}

function positive(size: ViewSize | null | undefined): size is ViewSize {
  return !!size && Number.isFinite(size.width) && Number.isFinite(size.height) && size.width > 0 && size.height > 0;
}

// The canvas element's size, else the window's, else 1280 × 800.
export function usableViewSize(element: ViewSize | null | undefined, window: ViewSize | null | undefined): ViewSize {
  if (positive(element)) return element;
  if (positive(window)) return window;
  return FALLBACK_VIEW_SIZE;
}

const finiteOr0 = (value: number) => (Number.isFinite(value) ? value : 0);

// The view at `zoom` that keeps the canvas point under the view centre where it is.
export function zoomAboutCentre(view: CanvasViewport, zoom: number, size: ViewSize): CanvasViewport {
  const from = usableZoom(view.zoom);
  const centre = { x: size.width / 2, y: size.height / 2 };
  const fixed = { x: (centre.x - finiteOr0(view.x)) / from, y: (centre.y - finiteOr0(view.y)) / from };
  return { x: centre.x - fixed.x * zoom, y: centre.y - fixed.y * zoom, zoom };
}

// One press of the zoom dock's plus (1.25) or minus (0.8); null when the zoom would not change.
export function zoomStep(view: CanvasViewport, factor: number, size: ViewSize): CanvasViewport | null {
  const from = usableZoom(view.zoom);
  const to = clampZoom(roundZoom(factor * from));
  if (Math.abs(to - from) < SMALLEST_ZOOM_CHANGE) return null;
  return zoomAboutCentre(view, to, size);
}

export function actualSizeView(view: CanvasViewport, size: ViewSize): CanvasViewport {
  return zoomAboutCentre(view, 1, size);
}

export function boundsOfRects(rects: Iterable<CanvasRect>): CanvasRect | null {
  let left = Infinity;
  let top = Infinity;
  let right = -Infinity;
  let bottom = -Infinity;
  for (const rect of rects) {
    left = Math.min(left, rect.x);
    top = Math.min(top, rect.y);
    right = Math.max(right, rect.x + rect.width);
    bottom = Math.max(bottom, rect.y + rect.height);
  }
  if (left === Infinity) return null;
  return { x: left, y: top, width: right - left, height: bottom - top };
}

// A card's box: its measured size, or its standard width until it has been measured.
export function cardRect(node: CardNode): CanvasRect {
  return {
    x: node.position.x,
    y: node.position.y,
    width: node.measured?.width ?? CARD_WIDTHS[node.type],
    height: node.measured?.height ?? 0,
  };
}

export function cardBounds(nodes: readonly CardNode[]): CanvasRect | null {
  return boundsOfRects(nodes.map(cardRect));
}

function fitMargin(length: number): number {
  return Math.floor((length - length / FIT_SPAN) / 2);
}

// The view that shows the whole box centred, as large as fits inside the margins, at most 1.2.
export function fitViewToBounds(bounds: CanvasRect, size: ViewSize): CanvasViewport {
  const room = { width: size.width - 2 * fitMargin(size.width), height: size.height - 2 * fitMargin(size.height) };
  const across = bounds.width > 0 ? room.width / bounds.width : Infinity;
  const down = bounds.height > 0 ? room.height / bounds.height : Infinity;
  const zoom = clampZoom(Math.min(across, down), MIN_ZOOM, FIT_MAX_ZOOM);
  return {
    x: size.width / 2 - (bounds.x + bounds.width / 2) * zoom,
    y: size.height / 2 - (bounds.y + bounds.height / 2) * zoom,
    zoom,
  };
}

export function zoomPercentText(zoom: number | null | undefined): string {
  return `${Math.max(5, Math.round(decimalClean(100 * usableZoom(zoom))))}%`;
}

export function canZoomIn(zoom: number | null | undefined): boolean {
  return usableZoom(zoom) < 2.499;
}

export function canZoomOut(zoom: number | null | undefined): boolean {
  return usableZoom(zoom) > 0.051;
}

// A window point to a canvas point: less the element's top-left corner, then the view undone.
export function screenToCanvasPoint(screen: Point, elementOrigin: Point, view: CanvasViewport): Point {
  return {
    x: (screen.x - elementOrigin.x - view.x) / view.zoom,
    y: (screen.y - elementOrigin.y - view.y) / view.zoom,
  };
}
