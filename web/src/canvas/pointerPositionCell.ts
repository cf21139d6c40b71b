// The pointer's canvas position for the minimap caption. It changes on every pointer move, so it
// lives outside React state: only the caption that shows it draws again.

import type { Point } from "./viewMath";

export interface PointerPositionCell {
  get(): Point | null;
  // Rounds to whole canvas units; null while the pointer is outside the canvas.
  set(point: Point | null): void;
  subscribe(listener: () => void): () => void;
}

export function createPointerPositionCell(): PointerPositionCell {
  let current: Point | null = null;
  const listeners = new Set<() => void>();
  return {
    get: () => current,
    set(point) {
      const next = point && { x: Math.round(point.x), y: Math.round(point.y) };
      if (next?.x === current?.x && next?.y === current?.y) return;
      current = next;
      for (const listener of listeners) listener();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
  };
}
