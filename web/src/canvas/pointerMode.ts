// What a drag on empty canvas does. In pan mode the left and middle buttons pan; in select mode
// the left button draws a selection box and the middle and right buttons pan, unless Space is held,
// which pans with the left button again. Shift draws a box in either mode (the canvas's own
// selection key).

export type PointerMode = "pan" | "select";

const LEFT = 0;
const MIDDLE = 1;
const RIGHT = 2;

export interface PointerModeBehaviour {
  // The mouse buttons that pan a drag on empty canvas.
  panOnDrag: number[];
  // Whether a left-button drag on empty canvas draws a selection box.
  selectionOnDrag: boolean;
  // Whether the canvas shows the crosshair of box selection.
  crosshair: boolean;
}

const PANNING: PointerModeBehaviour = Object.freeze({ panOnDrag: [LEFT, MIDDLE], selectionOnDrag: false, crosshair: false });
const BOX_SELECTING: PointerModeBehaviour = Object.freeze({
  panOnDrag: [MIDDLE, RIGHT],
  selectionOnDrag: true,
  crosshair: true,
});

export function pointerModeBehaviour(mode: PointerMode, spaceHeld: boolean): PointerModeBehaviour {
  return mode === "select" && !spaceHeld ? BOX_SELECTING : PANNING;
}
