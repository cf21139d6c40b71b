import { describe, expect, it } from "vitest";
import type { CanvasProjectSnapshot } from "../api/types";
import { buildCardGraph } from "./cardGraph";
import { canvasGraphReducer } from "./useCanvasGraph";
import { generatorCard, imageCard, resultCard, snapshotOf } from "./testing/canvasFixtures";

function initial(snapshot: CanvasProjectSnapshot) {
  return { snapshot, ...buildCardGraph(snapshot) };
}

const gen = generatorCard("gen_1", { posX: 0, posY: 0 });
const running = resultCard("res_1", "gen_1", { posX: 476, posY: 0, status: "generating", revision: 1 });
const other = resultCard("res_2", "gen_1", { posX: 788, posY: 0, status: "generating", revision: 1 });
const img = imageCard("imgcard_1", { posX: 0, posY: 600 });
const first = snapshotOf({ generatorCards: [gen], resultCards: [running, other], imageCards: [img] });

describe("canvasGraphReducer", () => {
  it("merges a pushed update: untouched cards and edges keep their objects, the selection stays", () => {
    let state = initial(first);
    state = canvasGraphReducer(state, { type: "changes", changes: [{ type: "select", id: "res_2", selected: true }] });
    const before = state;

    const done = { ...running, status: "succeeded", revision: 2 };
    const pushed = { ...first, resultCards: [done, other] };
    state = canvasGraphReducer(state, { type: "snapshot", snapshot: pushed, dragInProgress: false });

    expect(state.nodes.map((node) => node.id)).toEqual(["imgcard_1", "gen_1", "res_1", "res_2"]);
    const changed = state.nodes.filter((node, index) => node !== before.nodes[index]).map((node) => node.id);
    expect(changed).toEqual(["res_1"]);
    expect(state.nodes[2].data.card).toBe(done);
    expect(state.nodes[3].selected).toBe(true);
    const changedEdges = state.edges.filter((edge, index) => edge !== before.edges[index]).map((edge) => edge.id);
    expect(changedEdges).toEqual(["edge_batch_gen_1_res_1"]);
  });

  it("keeps positions under a running drag and takes them after it", () => {
    const moved = { ...first, generatorCards: [{ ...gen, posX: 900, posY: 40 }] };
    const during = canvasGraphReducer(initial(first), { type: "snapshot", snapshot: moved, dragInProgress: true });
    expect(during.nodes[1].position).toEqual({ x: 0, y: 0 });
    const later = { ...moved };
    const after = canvasGraphReducer(during, { type: "snapshot", snapshot: later, dragInProgress: false });
    expect(after.nodes[1].position).toEqual({ x: 900, y: 40 });
  });

  it("leaves the state alone for the same snapshot and for an edit that changes nothing", () => {
    const state = initial(first);
    expect(canvasGraphReducer(state, { type: "snapshot", snapshot: first, dragInProgress: false })).toBe(state);
    expect(canvasGraphReducer(state, { type: "edit", edit: (nodes) => nodes })).toBe(state);
  });

  it("drops the nodes and edges of removed cards and adds new cards unselected", () => {
    const added = imageCard("imgcard_2", { posX: 400, posY: 600 });
    const next = { ...first, resultCards: [other], imageCards: [img, added] };
    const state = canvasGraphReducer(initial(first), { type: "snapshot", snapshot: next, dragInProgress: false });
    expect(state.nodes.map((node) => [node.id, node.selected ?? false])).toEqual([
      ["imgcard_1", false],
      ["imgcard_2", false],
      ["gen_1", false],
      ["res_2", false],
    ]);
    expect(state.edges.map((edge) => edge.id)).toEqual(["edge_batch_gen_1_res_2"]);
  });
});
