import { afterEach, describe, expect, it } from "vitest";
import {
  convertScreenToCanvas,
  createScreenToCanvasBridge,
  lendScreenToCanvas,
  screenToCanvasBridge,
} from "./screenToCanvasBridge";

afterEach(() => screenToCanvasBridge.reset());

describe("the screen-to-canvas bridge", () => {
  it("converts only while a canvas has lent its conversion", () => {
    expect(convertScreenToCanvas(500, 300)).toBeNull();
    lendScreenToCanvas((x, y) => ({ x: (x - 100) / 2, y: (y - 50) / 2 }));
    expect(convertScreenToCanvas(500, 300)).toEqual({ x: 200, y: 125 });
    lendScreenToCanvas(null);
    expect(convertScreenToCanvas(500, 300)).toBeNull();
  });

  it("holds the latest conversion and is emptied by reset", () => {
    lendScreenToCanvas((x, y) => ({ x, y }));
    lendScreenToCanvas((x, y) => ({ x: x + 1, y: y + 1 }));
    expect(screenToCanvasBridge.convert(1, 2)).toEqual({ x: 2, y: 3 });
    screenToCanvasBridge.reset();
    expect(screenToCanvasBridge.convert(1, 2)).toBeNull();
  });

  it("keeps separately created bridges apart", () => {
    const other = createScreenToCanvasBridge();
    other.lend((x, y) => ({ x, y }));
    expect(other.convert(1, 2)).toEqual({ x: 1, y: 2 });
    expect(convertScreenToCanvas(1, 2)).toBeNull();
  });
});
