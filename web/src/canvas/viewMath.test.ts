import { describe, expect, it } from "vitest";
import type { CanvasViewport } from "../api/types";
import { buildCardGraph } from "./cardGraph";
import { generatorCard, resultCard, snapshotOf } from "./testing/canvasFixtures";
import {
  actualSizeView,
  canZoomIn,
  canZoomOut,
  cardBounds,
  fitViewToBounds,
  roundZoom,
  screenToCanvasPoint,
  usableViewSize,
  zoomPercentText,
  zoomStep,
  ZOOM_IN_FACTOR,
  ZOOM_OUT_FACTOR,
  type ViewSize,
} from "./viewMath";

const SIZE: ViewSize = { width: 1200, height: 800 };

// Presses a zoom button until it stops changing the view; the zooms reached, in order.
function pressUntilStuck(zoom: number, factor: number): number[] {
  const zooms: number[] = [];
  let view: CanvasViewport | null = { x: 0, y: 0, zoom };
  while ((view = zoomStep(view, factor, SIZE))) zooms.push(view.zoom);
  return zooms;
}

function canvasPointAtCentre(view: CanvasViewport, size: ViewSize) {
  return { x: (size.width / 2 - view.x) / view.zoom, y: (size.height / 2 - view.y) / view.zoom };
}

describe("zoom steps", () => {
  it("zooms in from 1 to the limit, then stops", () => {
    expect(pressUntilStuck(1, ZOOM_IN_FACTOR)).toEqual([1.25, 1.5625, 1.9531, 2.4414, 2.5]);
  });

  it("rounds an exact half up: from 0.9 to 1.125 and then 1.4063", () => {
    expect(pressUntilStuck(0.9, ZOOM_IN_FACTOR).slice(0, 2)).toEqual([1.125, 1.4063]);
    // 1.25 × 0.0554 is 0.06925, held in binary as 0.069249999…: still a half.
    expect(zoomStep({ x: 0, y: 0, zoom: 0.0554 }, ZOOM_IN_FACTOR, SIZE)?.zoom).toBe(0.0693);
  });

  it("zooms out from 1 down to 0.05, then stops", () => {
    expect(pressUntilStuck(1, ZOOM_OUT_FACTOR)).toEqual([
      0.8, 0.64, 0.512, 0.4096, 0.3277, 0.2622, 0.2098, 0.1678, 0.1342, 0.1074, 0.0859, 0.0687, 0.055, 0.05,
    ]);
  });

  it.each([
    ["zero", 0],
    ["negative", -2],
    ["not a number", Number.NaN],
    ["infinite", Number.POSITIVE_INFINITY],
  ])("counts a %s zoom as 0.9", (_name, zoom) => {
    expect(zoomStep({ x: 0, y: 0, zoom }, ZOOM_IN_FACTOR, SIZE)?.zoom).toBe(1.125);
    expect(zoomStep({ x: 0, y: 0, zoom }, ZOOM_OUT_FACTOR, SIZE)?.zoom).toBe(0.72);
  });

  it("does nothing when the rounded zoom moves by less than 0.0005", () => {
    expect(zoomStep({ x: 0, y: 0, zoom: 2.4999 }, ZOOM_IN_FACTOR, SIZE)).toBeNull();
    expect(zoomStep({ x: 0, y: 0, zoom: 0.0502 }, ZOOM_OUT_FACTOR, SIZE)).toBeNull();
    expect(zoomStep({ x: 0, y: 0, zoom: 2.4994 }, ZOOM_IN_FACTOR, SIZE)?.zoom).toBe(2.5);
  });

  it.each<[string, CanvasViewport]>([
    ["at the origin", { x: 0, y: 0, zoom: 1 }],
    ["panned", { x: -350.5, y: 212, zoom: 0.64 }],
    ["zoomed in and panned", { x: 1234, y: -987, zoom: 1.9531 }],
  ])("keeps the canvas point under the view centre, %s", (_name, view) => {
    for (const factor of [ZOOM_IN_FACTOR, ZOOM_OUT_FACTOR]) {
      const next = zoomStep(view, factor, SIZE)!;
      const before = canvasPointAtCentre(view, SIZE);
      const after = canvasPointAtCentre(next, SIZE);
      expect(after.x).toBeCloseTo(before.x, 9);
      expect(after.y).toBeCloseTo(before.y, 9);
    }
  });

  it("counts a broken offset as 0", () => {
    const next = zoomStep({ x: Number.NaN, y: Number.POSITIVE_INFINITY, zoom: 1 }, ZOOM_IN_FACTOR, SIZE)!;
    expect(next).toEqual({ x: 600 - 600 * 1.25, y: 400 - 400 * 1.25, zoom: 1.25 });
  });

  it("rounds to four decimals, halves up", () => {
    expect([roundZoom(1.40625), roundZoom(2.441375), roundZoom(0.32768), roundZoom(1.250375), roundZoom(0.12344)]).toEqual([
      1.4063, 2.4414, 0.3277, 1.2504, 0.1234,
    ]);
  });
});

describe("the view centre's size", () => {
  it.each<[string, ViewSize | null, ViewSize | null, ViewSize]>([
    ["the element's own", { width: 900, height: 600 }, { width: 1920, height: 1080 }, { width: 900, height: 600 }],
    ["the window's when the element reports nothing", { width: 0, height: 0 }, { width: 1920, height: 1080 }, { width: 1920, height: 1080 }],
    ["the window's when the element has no height", { width: 900, height: 0 }, { width: 1920, height: 1080 }, { width: 1920, height: 1080 }],
    ["1280 × 800 when both report nothing", { width: 0, height: 0 }, { width: 0, height: 0 }, { width: 1280, height: 800 }],
    ["1280 × 800 without either", null, null, { width: 1280, height: 800 }],
    ["1280 × 800 for broken sizes", { width: Number.NaN, height: 5 }, { width: -1, height: 800 }, { width: 1280, height: 800 }],
  ])("is %s", (_name, element, window, expected) => {
    expect(usableViewSize(element, window)).toEqual(expected);
  });

  it("drives the zoom step about the fallback centre", () => {
    const size = usableViewSize({ width: 0, height: 0 }, { width: 0, height: 0 });
    expect(zoomStep({ x: 0, y: 0, zoom: 1 }, ZOOM_OUT_FACTOR, size)).toEqual({ x: 640 - 640 * 0.8, y: 400 - 400 * 0.8, zoom: 0.8 });
  });
});

describe("100 % and fit", () => {
  it("zooms to exactly 1 about the view centre", () => {
    const view = { x: -200, y: 150, zoom: 0.3277 };
    const next = actualSizeView(view, SIZE);
    expect(next.zoom).toBe(1);
    expect(canvasPointAtCentre(next, SIZE).x).toBeCloseTo(canvasPointAtCentre(view, SIZE).x, 9);
    expect(canvasPointAtCentre(next, SIZE).y).toBeCloseTo(canvasPointAtCentre(view, SIZE).y, 9);
  });

  it("fits the box inside margins rounded down and centres it", () => {
    // 1180 wide: margins of 90 leave 1000; 800 high: margins of 61 (61.02 down) leave 678.
    const bounds = { x: 0, y: 0, width: 2000, height: 678 };
    expect(fitViewToBounds(bounds, { width: 1180, height: 800 })).toEqual({ x: 90, y: 230.5, zoom: 0.5 });
    const tall = { x: 100, y: -50, width: 500, height: 1356 };
    expect(fitViewToBounds(tall, { width: 1180, height: 800 })).toEqual({ x: 590 - 350 * 0.5, y: 400 - 628 * 0.5, zoom: 0.5 });
  });

  it("limits the fit to 0.05 … 1.2", () => {
    expect(fitViewToBounds({ x: 0, y: 0, width: 100, height: 100 }, SIZE).zoom).toBe(1.2);
    expect(fitViewToBounds({ x: 0, y: 0, width: 0, height: 0 }, SIZE)).toEqual({ x: 600, y: 400, zoom: 1.2 });
    expect(fitViewToBounds({ x: 0, y: 0, width: 1e6, height: 10 }, SIZE).zoom).toBe(0.05);
  });

  it("bounds the cards by their measured size, or their standard width before measuring", () => {
    const { nodes } = buildCardGraph(
      snapshotOf({
        generatorCards: [generatorCard("gen_1", { posX: -100, posY: 50 })],
        resultCards: [resultCard("res_1", "gen_1", { posX: 600, posY: -20 })],
      }),
    );
    expect(cardBounds(nodes)).toEqual({ x: -100, y: -20, width: 980, height: 70 });
    nodes[0] = { ...nodes[0], measured: { width: 412, height: 700 } };
    nodes[1] = { ...nodes[1], measured: { width: 280, height: 380 } };
    expect(cardBounds(nodes)).toEqual({ x: -100, y: -20, width: 980, height: 770 });
    expect(cardBounds([])).toBeNull();
  });
});

describe("the zoom dock", () => {
  it.each([
    [1, "100%"],
    [1.5625, "156%"],
    [0.3277, "33%"],
    [0.055, "6%"],
    [0.05, "5%"],
    [0.01, "5%"],
    [2.5, "250%"],
    [0, "90%"],
    [Number.NaN, "90%"],
    [undefined, "90%"],
  ])("shows zoom %s as %s", (zoom, text) => {
    expect(zoomPercentText(zoom)).toBe(text);
  });

  it.each([
    [2.5, false, true],
    [2.499, false, true],
    [2.4414, true, true],
    [1, true, true],
    [0.0687, true, true],
    [0.051, true, false],
    [0.05, true, false],
  ])("at zoom %s: zoom in %s, zoom out %s", (zoom, zoomIn, zoomOut) => {
    expect(canZoomIn(zoom)).toBe(zoomIn);
    expect(canZoomOut(zoom)).toBe(zoomOut);
  });
});

describe("screenToCanvasPoint", () => {
  it("takes off the element's corner, then undoes the view", () => {
    expect(screenToCanvasPoint({ x: 500, y: 300 }, { x: 0, y: 0 }, { x: 0, y: 0, zoom: 1 })).toEqual({ x: 500, y: 300 });
    expect(screenToCanvasPoint({ x: 372, y: 156 }, { x: 72, y: 56 }, { x: -100, y: 40, zoom: 0.5 })).toEqual({ x: 800, y: 120 });
  });
});
