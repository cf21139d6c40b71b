import { describe, expect, it } from "vitest";
import { pointerModeBehaviour, type PointerMode } from "./pointerMode";

describe("pointerModeBehaviour", () => {
  const cases: [PointerMode, boolean, number[], boolean][] = [
    ["pan", false, [0, 1], false],
    ["pan", true, [0, 1], false],
    ["select", false, [1, 2], true],
    // Space held in box mode pans with the left button again.
    ["select", true, [0, 1], false],
  ];
  it.each(cases)("%s mode, Space held %s: pans with %j, draws a box %s", (mode, space, buttons, box) => {
    const behaviour = pointerModeBehaviour(mode, space);
    expect(behaviour.panOnDrag).toEqual(buttons);
    expect(behaviour.selectionOnDrag).toBe(box);
    expect(behaviour.crosshair).toBe(box);
  });

  it("gives the same objects for the same state, so the canvas sees no change", () => {
    expect(pointerModeBehaviour("select", false)).toBe(pointerModeBehaviour("select", false));
    expect(pointerModeBehaviour("pan", false)).toBe(pointerModeBehaviour("select", true));
  });
});
