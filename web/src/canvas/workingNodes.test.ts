import { describe, expect, it } from "vitest";
import { buildCardGraph, type CardNode } from "./cardGraph";
import { clearNodeSelection, mergeIntoWorkingNodes, selectAllNodes, selectedNodes } from "./workingNodes";
import { generatorCard, imageCard, resultCard, snapshotOf } from "./testing/canvasFixtures";

const gen = generatorCard("gen_1", { posX: 0, posY: 0 });
const res = resultCard("res_1", "gen_1", { posX: 500, posY: 0, status: "generating" });
const img = imageCard("imgcard_1", { posX: -400, posY: 0 });

function built(cards: { gen?: typeof gen; res?: typeof res; img?: typeof img | null } = {}): CardNode[] {
  const image = cards.img === null ? [] : [cards.img ?? img];
  return buildCardGraph(snapshotOf({ generatorCards: [cards.gen ?? gen], resultCards: [cards.res ?? res], imageCards: image })).nodes;
}

// The working list as the canvas leaves it: the generator card selected and measured, the result
// card measured and moved by a drag that is still running.
function workingList(): CardNode[] {
  const [imageNode, genNode, resNode] = built();
  return [
    imageNode,
    { ...genNode, selected: true, measured: { width: 412, height: 640 } },
    { ...resNode, position: { x: 620, y: 40 }, dragging: true, measured: { width: 280, height: 380 } },
  ];
}

describe("mergeIntoWorkingNodes", () => {
  it("gives back the working list when the rebuild brought the same cards", () => {
    const working = workingList().map((node) => ({ ...node, dragging: false }));
    working[2].position = { x: 500, y: 0 };
    expect(mergeIntoWorkingNodes(working, built(), false)).toBe(working);
  });

  it("takes new records and positions but keeps selection, the drag flag and measured size", () => {
    const working = workingList();
    const movedGen = { ...gen, posX: 30, posY: 40, updatedAt: 2 };
    const merged = mergeIntoWorkingNodes(working, built({ gen: movedGen }), false);
    expect(merged[0]).toBe(working[0]);
    expect(merged[1]).toEqual({
      id: "gen_1",
      type: "generatorCard",
      position: { x: 30, y: 40 },
      data: { card: movedGen },
      selected: true,
      measured: { width: 412, height: 640 },
    });
  });

  it("keeps the position of a card being dragged while its record is replaced", () => {
    const working = workingList();
    const pushed = { ...res, status: "succeeded", revision: 2 };
    const merged = mergeIntoWorkingNodes(working, built({ res: pushed }), false);
    expect(merged[2]).toMatchObject({ position: { x: 620, y: 40 }, dragging: true, data: { card: pushed } });
    expect(merged[2].measured).toEqual({ width: 280, height: 380 });
  });

  it("keeps every old position while any card drag is in progress, and takes them after it", () => {
    const working = workingList().map((node) => ({ ...node, dragging: false }));
    const movedGen = { ...gen, posX: 900 };
    const during = mergeIntoWorkingNodes(working, built({ gen: movedGen }), true);
    expect(during[1].position).toEqual({ x: 0, y: 0 });
    expect(during[1].data.card).toBe(movedGen);

    const after = mergeIntoWorkingNodes(during, built({ gen: movedGen }), false);
    expect(after[1].position).toEqual({ x: 900, y: 0 });
    expect(after[2].position).toEqual({ x: 500, y: 0 });
  });

  it("adds new cards unselected and drops cards no longer built", () => {
    const working = workingList();
    const second = resultCard("res_2", "gen_1");
    const next = buildCardGraph(snapshotOf({ generatorCards: [gen], resultCards: [res, second] })).nodes;
    const merged = mergeIntoWorkingNodes(working, next, false);
    expect(merged.map((node) => node.id)).toEqual(["gen_1", "res_1", "res_2"]);
    expect(merged[0]).toBe(working[1]);
    expect(merged[2]).toBe(next[2]);
    expect(merged[2].selected).toBeUndefined();
  });

  it("starts from the built list when the working list is empty, as after a project switch", () => {
    const next = built();
    const merged = mergeIntoWorkingNodes([], next, false);
    expect(merged).toEqual(next);
    expect(merged.every((node, i) => node === next[i])).toBe(true);
  });
});

describe("selection of the working list", () => {
  it("selects every card, and leaves a fully selected list as it is", () => {
    const working = workingList();
    const all = selectAllNodes(working);
    expect(all.map((node) => node.selected)).toEqual([true, true, true]);
    expect(all[1]).toBe(working[1]);
    expect(selectAllNodes(all)).toBe(all);
    expect(selectAllNodes([])).toEqual([]);
  });

  it("clears the selection, and leaves a list without one as it is", () => {
    const working = workingList();
    const none = clearNodeSelection(working);
    expect(none.map((node) => node.selected === true)).toEqual([false, false, false]);
    expect(none[0]).toBe(working[0]);
    expect(clearNodeSelection(none)).toBe(none);
  });

  it("lists the selected cards in working-list order", () => {
    const working = selectAllNodes(workingList()).map((node) => (node.id === "gen_1" ? { ...node, selected: false } : node));
    expect(selectedNodes(working).map((node) => node.id)).toEqual(["imgcard_1", "res_1"]);
  });
});
