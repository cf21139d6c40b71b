import { describe, expect, it, vi } from "vitest";
import { createPointerPositionCell } from "./pointerPositionCell";

describe("createPointerPositionCell", () => {
  it("rounds to whole canvas units and tells listeners only when the rounded point changes", () => {
    const cell = createPointerPositionCell();
    const listener = vi.fn();
    const stop = cell.subscribe(listener);

    cell.set({ x: 10.4, y: -3.6 });
    expect(cell.get()).toEqual({ x: 10, y: -4 });
    cell.set({ x: 9.6, y: -4.4 });
    expect(listener).toHaveBeenCalledTimes(1);

    cell.set(null);
    cell.set(null);
    expect(cell.get()).toBeNull();
    expect(listener).toHaveBeenCalledTimes(2);

    stop();
    cell.set({ x: 1, y: 1 });
    expect(listener).toHaveBeenCalledTimes(2);
  });
});
