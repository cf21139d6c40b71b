import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { CanvasViewport, NodePositionPatch } from "../api/types";
import { buildCardGraph } from "./cardGraph";
import { layoutPositionsOf } from "./layoutPositions";
import { LayoutSaveScheduler, type LayoutSaveTimers } from "./layoutSaveScheduler";
import { generatorCard, imageCard, resultCard, snapshotOf } from "./testing/canvasFixtures";

const VIEW_A: CanvasViewport = { x: -120, y: 40, zoom: 0.8 };
const VIEW_B: CanvasViewport = { x: 300, y: -60, zoom: 1.25 };

function harness() {
  let projectId: string | null = "proj_1";
  let positions: NodePositionPatch[] = [{ id: "gen_1", nodeKind: "generator", posX: 0, posY: 0 }];
  const save = vi.fn<(projectId: string, viewport: CanvasViewport | null, positions: NodePositionPatch[]) => void>();
  const applyPositions = vi.fn<(projectId: string, positions: NodePositionPatch[]) => void>();
  const scheduler = new LayoutSaveScheduler({
    openProjectId: () => projectId,
    readPositions: () => positions,
    save,
    applyPositions,
  });
  return {
    scheduler,
    save,
    applyPositions,
    openProject(id: string | null) {
      projectId = id;
    },
    moveCards(next: NodePositionPatch[]) {
      positions = next;
    },
  };
}

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe("LayoutSaveScheduler", () => {
  it("saves 320 ms after a drag stops, with the positions of that moment and no view", () => {
    const { scheduler, save, moveCards } = harness();
    scheduler.dragStart();
    scheduler.dragStop();
    vi.advanceTimersByTime(200);
    const moved = [{ id: "gen_1", nodeKind: "generator", posX: 64, posY: 32 }];
    moveCards(moved);
    vi.advanceTimersByTime(119);
    expect(save).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(save.mock.calls).toEqual([["proj_1", null, moved]]);
  });

  it("writes the moved cards into the page at drag stop, before the save waits its 320 ms", () => {
    const { scheduler, save, applyPositions } = harness();
    const moved = [{ id: "gen_1", nodeKind: "generator", posX: 64, posY: 32 }];
    scheduler.dragStart();
    scheduler.dragStop(moved);
    expect(applyPositions.mock.calls).toEqual([["proj_1", moved]]);
    expect(save).not.toHaveBeenCalled();
    vi.advanceTimersByTime(320);
    expect(save).toHaveBeenCalledOnce();
  });

  it("writes nothing into the page for a drag that moved nothing, or with no project open", () => {
    const { scheduler, applyPositions, openProject } = harness();
    scheduler.dragStart();
    scheduler.dragStop([]);
    openProject(null);
    scheduler.dragStart();
    scheduler.dragStop([{ id: "gen_1", nodeKind: "generator", posX: 1, posY: 2 }]);
    expect(applyPositions).not.toHaveBeenCalled();
  });

  it("sends one save, with the view, for a drag stop followed within 320 ms by the end of a pan", () => {
    const { scheduler, save } = harness();
    scheduler.dragStart();
    scheduler.dragStop();
    vi.advanceTimersByTime(300);
    scheduler.viewMoveEnd(VIEW_A);
    vi.advanceTimersByTime(319);
    expect(save).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(save).toHaveBeenCalledOnce();
    expect(save.mock.calls[0][1]).toEqual(VIEW_A);
    vi.advanceTimersByTime(5000);
    expect(save).toHaveBeenCalledOnce();
  });

  it("holds a pan's save while a card drag follows within 320 ms, then saves the positions with that view", () => {
    const { scheduler, save } = harness();
    scheduler.viewMoveEnd(VIEW_A);
    vi.advanceTimersByTime(100);
    scheduler.dragStart();
    vi.advanceTimersByTime(2000);
    expect(save).not.toHaveBeenCalled();
    scheduler.dragStop();
    vi.advanceTimersByTime(320);
    expect(save.mock.calls).toEqual([["proj_1", VIEW_A, expect.any(Array)]]);
  });

  it("saves nothing during a drag, even when the view moves meanwhile, and takes the latest view at its end", () => {
    const { scheduler, save } = harness();
    scheduler.dragStart();
    scheduler.viewMoveEnd(VIEW_A);
    vi.advanceTimersByTime(1000);
    scheduler.viewMoveEnd(VIEW_B);
    vi.advanceTimersByTime(1000);
    expect(save).not.toHaveBeenCalled();
    expect(scheduler.dragInProgress).toBe(true);
    scheduler.dragStop();
    expect(scheduler.dragInProgress).toBe(false);
    vi.advanceTimersByTime(320);
    expect(save.mock.calls.map((call) => call[1])).toEqual([VIEW_B]);
  });

  it("lets a later view replace an earlier one in the pending save", () => {
    const { scheduler, save } = harness();
    scheduler.viewMoveEnd(VIEW_A);
    vi.advanceTimersByTime(100);
    scheduler.viewMoveEnd(VIEW_B);
    vi.advanceTimersByTime(320);
    expect(save.mock.calls.map((call) => call[1])).toEqual([VIEW_B]);
  });

  it("hands a view on only once: the save after a fired one carries none", () => {
    const { scheduler, save } = harness();
    scheduler.viewMoveEnd(VIEW_A);
    scheduler.dragStart();
    scheduler.dragStop();
    vi.advanceTimersByTime(320);
    scheduler.dragStart();
    scheduler.dragStop();
    vi.advanceTimersByTime(320);
    expect(save.mock.calls.map((call) => call[1])).toEqual([VIEW_A, null]);
  });

  it("drops the old project's save when the project changes within 320 ms of a drag stop", () => {
    const { scheduler, save, openProject } = harness();
    scheduler.dragStart();
    scheduler.dragStop();
    vi.advanceTimersByTime(100);
    openProject("proj_2");
    scheduler.projectChanged();
    vi.advanceTimersByTime(1000);
    expect(save).not.toHaveBeenCalled();
  });

  it("never hands the old project's view to the new project", () => {
    const { scheduler, save, openProject } = harness();
    scheduler.viewMoveEnd(VIEW_A);
    scheduler.dragStart();
    openProject("proj_2");
    scheduler.projectChanged();
    scheduler.dragStop();
    vi.advanceTimersByTime(320);
    expect(save.mock.calls).toEqual([["proj_2", null, expect.any(Array)]]);
  });

  it("schedules nothing while no project is open", () => {
    const { scheduler, save, openProject } = harness();
    openProject(null);
    scheduler.viewMoveEnd(VIEW_A);
    scheduler.dragStart();
    scheduler.dragStop();
    vi.advanceTimersByTime(1000);
    expect(save).not.toHaveBeenCalled();
  });

  it("saves nothing once disposed, and ignores what comes after", () => {
    const { scheduler, save } = harness();
    scheduler.viewMoveEnd(VIEW_A);
    scheduler.dispose();
    scheduler.dragStop();
    scheduler.viewMoveEnd(VIEW_B);
    vi.advanceTimersByTime(1000);
    expect(save).not.toHaveBeenCalled();
    expect(vi.getTimerCount()).toBe(0);
  });

  it("keeps one timer at most and uses the timers it is given", () => {
    const pending = new Map<number, () => void>();
    let next = 0;
    const timers: LayoutSaveTimers = {
      setTimeout: (callback, delayMs) => {
        expect(delayMs).toBe(320);
        pending.set(++next, callback);
        return next;
      },
      clearTimeout: (handle) => pending.delete(handle as number),
    };
    const save = vi.fn();
    const scheduler = new LayoutSaveScheduler({ openProjectId: () => "proj_1", readPositions: () => [], save, timers });
    scheduler.viewMoveEnd(VIEW_A);
    scheduler.viewMoveEnd(VIEW_B);
    scheduler.dragStart();
    scheduler.dragStop();
    expect(pending.size).toBe(1);
    const [callback] = pending.values();
    callback();
    expect(save.mock.calls).toEqual([["proj_1", VIEW_B, []]]);
  });

  it("saves nothing from a timer whose save was replaced, even if that timer still runs", () => {
    const callbacks: (() => void)[] = [];
    const timers: LayoutSaveTimers = { setTimeout: (callback) => callbacks.push(callback), clearTimeout: () => {} };
    const save = vi.fn();
    const scheduler = new LayoutSaveScheduler({ openProjectId: () => "proj_1", readPositions: () => [], save, timers });
    scheduler.viewMoveEnd(VIEW_A);
    scheduler.viewMoveEnd(VIEW_B);
    callbacks[0]();
    expect(save).not.toHaveBeenCalled();
    callbacks[1]();
    callbacks[1]();
    expect(save.mock.calls).toEqual([["proj_1", VIEW_B, []]]);
  });
});

describe("layoutPositionsOf", () => {
  it("sends every card in canvas order with its kind", () => {
    const { nodes } = buildCardGraph(
      snapshotOf({
        generatorCards: [generatorCard("gen_1", { posX: 10, posY: 20 })],
        resultCards: [resultCard("res_1", "gen_1", { posX: 500, posY: 0 })],
        imageCards: [imageCard("imgcard_1", { posX: -400, posY: 5.5 })],
      }),
    );
    nodes[1] = { ...nodes[1], position: { x: 64, y: 128 } };
    expect(layoutPositionsOf(nodes)).toEqual([
      { id: "imgcard_1", nodeKind: "image", posX: -400, posY: 5.5 },
      { id: "gen_1", nodeKind: "generator", posX: 64, posY: 128 },
      { id: "res_1", nodeKind: "result", posX: 500, posY: 0 },
    ]);
  });
});
