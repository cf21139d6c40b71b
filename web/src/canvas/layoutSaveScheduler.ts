// Saves card positions and the view once the canvas has been quiet for 320 ms: never during a
// card drag, at most one save pending. The cards a drag moved are written into the page at once,
// when the drag stops; only the backend call waits. A pending save that carried a view and is cancelled (a card
// drag starts) or replaced (a drag stops) hands that view on to the next save, so a pan followed
// at once by a drag still stores where the user looked.

import type { CanvasViewport, NodePositionPatch } from "../api/types";

export const LAYOUT_SAVE_DELAY_MS = 320;

export interface LayoutSaveTimers {
  setTimeout(callback: () => void, delayMs: number): unknown;
  clearTimeout(handle: unknown): void;
}

export interface LayoutSaveSchedulerOptions {
  // The open project's id at the moment of asking, or null with no project open.
  openProjectId(): string | null;
  // Read when the save fires, so it carries where the cards are then.
  readPositions(): NodePositionPatch[];
  save(projectId: string, viewport: CanvasViewport | null, positions: NodePositionPatch[]): void;
  // Writes the positions a drag left at its stop into the page's snapshot.
  applyPositions?(projectId: string, positions: NodePositionPatch[]): void;
  timers?: LayoutSaveTimers;
  delayMs?: number;
}

interface PendingSave {
  handle: unknown;
  projectId: string;
  viewport: CanvasViewport | null;
}

interface CarriedView {
  projectId: string;
  viewport: CanvasViewport;
}

const globalTimers: LayoutSaveTimers = {
  setTimeout: (callback, delayMs) => globalThis.setTimeout(callback, delayMs),
  clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof globalThis.setTimeout>),
};

export class LayoutSaveScheduler {
  private readonly options: LayoutSaveSchedulerOptions;
  private readonly timers: LayoutSaveTimers;
  private pending: PendingSave | null = null;
  private carried: CarriedView | null = null;
  private dragging = false;
  private disposed = false;

  constructor(options: LayoutSaveSchedulerOptions) {
    this.options = options;
    this.timers = options.timers ?? globalTimers;
  }

  get dragInProgress(): boolean {
    return this.dragging;
  }

  dragStart(): void {
    this.dragging = true;
    this.cancelPending();
  }

  // `moved`: the positions of the cards the drag moved, as the drag left them.
  dragStop(moved: NodePositionPatch[] = []): void {
    this.dragging = false;
    const projectId = this.options.openProjectId();
    if (!this.disposed && projectId !== null && moved.length > 0) this.options.applyPositions?.(projectId, moved);
    this.schedule(null);
  }

  // A pan, a wheel or pinch zoom, a minimap drag or a view animation has ended.
  viewMoveEnd(viewport: CanvasViewport): void {
    if (this.dragging) {
      // The drag's own save, at drag stop, takes this view along.
      const projectId = this.options.openProjectId();
      this.carried = projectId === null ? null : { projectId, viewport };
      return;
    }
    this.schedule(viewport);
  }

  // The open project changed: whatever was waiting belongs to the old one.
  projectChanged(): void {
    this.dropAll();
  }

  dispose(): void {
    this.dropAll();
    this.disposed = true;
  }

  private schedule(viewport: CanvasViewport | null): void {
    if (this.disposed) return;
    this.cancelPending();
    const projectId = this.options.openProjectId();
    const carried = this.carried;
    this.carried = null;
    if (projectId === null) return;
    const view = viewport ?? (carried?.projectId === projectId ? carried.viewport : null);
    const due: PendingSave = { handle: null, projectId, viewport: view };
    due.handle = this.timers.setTimeout(() => this.fire(due), this.options.delayMs ?? LAYOUT_SAVE_DELAY_MS);
    this.pending = due;
  }

  private fire(due: PendingSave): void {
    // A timer that outlived its save (cancelled, replaced or dropped) saves nothing.
    if (this.pending !== due || this.disposed) return;
    this.pending = null;
    this.options.save(due.projectId, due.viewport, this.options.readPositions());
  }

  private cancelPending(): void {
    const cancelled = this.pending;
    if (!cancelled) return;
    this.timers.clearTimeout(cancelled.handle);
    this.pending = null;
    if (cancelled.viewport) this.carried = { projectId: cancelled.projectId, viewport: cancelled.viewport };
  }

  private dropAll(): void {
    if (this.pending) this.timers.clearTimeout(this.pending.handle);
    this.pending = null;
    this.carried = null;
  }
}
