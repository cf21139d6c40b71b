// The page's one slot for turning window coordinates into canvas coordinates. The canvas lends
// its conversion while it is mounted, so a drop routed outside the canvas (files dropped from the
// operating system) can still place cards under the pointer.

export interface CanvasPoint {
  x: number;
  y: number;
}

export type ScreenToCanvasConversion = (clientX: number, clientY: number) => CanvasPoint;

export interface ScreenToCanvasBridge {
  lend(conversion: ScreenToCanvasConversion | null): void;
  // The canvas point, or null while no canvas is mounted.
  convert(clientX: number, clientY: number): CanvasPoint | null;
  reset(): void;
}

export function createScreenToCanvasBridge(): ScreenToCanvasBridge {
  let lent: ScreenToCanvasConversion | null = null;
  return {
    lend(conversion) {
      lent = conversion;
    },
    convert(clientX, clientY) {
      return lent ? lent(clientX, clientY) : null;
    },
    reset() {
      lent = null;
    },
  };
}

export const screenToCanvasBridge: ScreenToCanvasBridge = createScreenToCanvasBridge();

export function lendScreenToCanvas(conversion: ScreenToCanvasConversion | null): void {
  screenToCanvasBridge.lend(conversion);
}

export function convertScreenToCanvas(clientX: number, clientY: number): CanvasPoint | null {
  return screenToCanvasBridge.convert(clientX, clientY);
}
