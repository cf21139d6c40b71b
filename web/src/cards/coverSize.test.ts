import { describe, expect, it } from "vitest";
import { loadRealPageInterface } from "../api/testSupport/realPageInterface";
import { shellAccessOf } from "../api/shellInterface";
import { MAX_ZOOM, MIN_ZOOM } from "../canvas/viewMath";
import { sizedImageSource } from "../api/imageSource";
import { COVER_LONG_SIDES, coverLongSide, resultCoverLongSide, resultCoverSide } from "./coverSize";

const kRatios = ["3:4", "9:16", "16:9", "4:3", "2:3"];

describe("coverLongSide", () => {
  // Every zoom the canvas allows, in small steps, on plain and double-density screens.
  const zooms = Array.from({ length: 246 }, (_, i) => MIN_ZOOM + ((MAX_ZOOM - MIN_ZOOM) * i) / 245);

  it.each(kRatios.flatMap((ratio) => [1, 1.5, 2].map((pixelRatio) => [ratio, pixelRatio] as const)))(
    "gives a %s cover at pixel ratio %s a pixel for every screen pixel, with the smallest such copy",
    (ratio, pixelRatio) => {
      const points = resultCoverLongSide(ratio);
      for (const zoom of zooms) {
        const onScreen = points * zoom * pixelRatio;
        const side = coverLongSide(points, zoom, pixelRatio);
        if (side === null) {
          expect(onScreen).toBeGreaterThan(COVER_LONG_SIDES[COVER_LONG_SIDES.length - 1]);
          continue;
        }
        expect(side).toBeGreaterThanOrEqual(onScreen);
        const smaller = COVER_LONG_SIDES.filter((fixed) => fixed < side);
        if (smaller.length > 0) expect(smaller[smaller.length - 1]).toBeLessThan(onScreen);
      }
    },
  );

  it.each([
    ["3:4", 0.09, 1, 256],
    ["3:4", 1, 1, 512],
    ["3:4", MAX_ZOOM, 1, 1024],
    ["9:16", MAX_ZOOM, 1, 2048],
    ["16:9", MAX_ZOOM, 2, 2048],
    ["9:16", MAX_ZOOM, 2, null],
    ["3:4", 1, 0, 512],
  ])("asks a %s cover at zoom %s and pixel ratio %s for %j", (ratio, zoom, pixelRatio, expected) => {
    expect(coverLongSide(resultCoverLongSide(ratio), zoom, pixelRatio)).toBe(expected);
  });
});

describe("the address a result card asks for", () => {
  const desktop = loadRealPageInterface().access;
  const resultCoverSource = (path: string, ratio: string, zoom: number, pixelRatio: number, access = desktop) =>
    sizedImageSource(path, resultCoverSide(ratio, zoom, pixelRatio), access);

  it("is the shell's copy at the size the card is drawn at on the desktop", () => {
    expect(resultCoverSource("/data/covers/cover_1.png", "3:4", 1, 1)).toBe(
      "asset://localhost/%2Fdata%2Fcovers%2Fcover_1.png?side=512",
    );
    expect(resultCoverSource("/data/covers/cover_1.png", "3:4", 0.1, 2)).toBe(
      "asset://localhost/%2Fdata%2Fcovers%2Fcover_1.png?side=256",
    );
  });

  it("is the file itself when no copy is large enough, and the stored address in the browser preview", () => {
    expect(resultCoverSource("/data/covers/cover_1.png", "9:16", MAX_ZOOM, 2)).toBe(
      "asset://localhost/%2Fdata%2Fcovers%2Fcover_1.png",
    );
    expect(resultCoverSource("/data/covers/cover_1.png", "3:4", 1, 1, shellAccessOf({}))).toBe(
      "/data/covers/cover_1.png",
    );
  });
});
