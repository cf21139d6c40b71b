import { describe, expect, it } from "vitest";
import { buildCardGraph } from "./cardGraph";
import { reuseUnchangedEdges, reuseUnchangedNodes } from "./graphReuse";
import { generatorCard, imageCard, resultCard, snapshotOf } from "./testing/canvasFixtures";

const gen = generatorCard("gen_1");
const img = imageCard("imgcard_1");
const running = resultCard("res_1", "gen_1", { status: "generating" });
const other = resultCard("res_2", "gen_1", { batchIndex: 2 });
const before = buildCardGraph(snapshotOf({ generatorCards: [gen], resultCards: [running, other], imageCards: [img] }));

describe("reuseUnchangedNodes and reuseUnchangedEdges", () => {
  it("give back the previous lists when a rebuild changed nothing", () => {
    const again = buildCardGraph(snapshotOf({ generatorCards: [gen], resultCards: [running, other], imageCards: [img] }));
    expect(reuseUnchangedNodes(before.nodes, again.nodes)).toBe(before.nodes);
    expect(reuseUnchangedEdges(before.edges, again.edges)).toBe(before.edges);
  });

  it("replace only the card and the edge a pushed update touched", () => {
    const succeeded = { ...running, status: "succeeded", revision: 2 };
    const after = buildCardGraph(snapshotOf({ generatorCards: [gen], resultCards: [succeeded, other], imageCards: [img] }));
    const nodes = reuseUnchangedNodes(before.nodes, after.nodes);
    const edges = reuseUnchangedEdges(before.edges, after.edges);

    expect(nodes).not.toBe(before.nodes);
    expect(nodes.map((node, i) => node === before.nodes[i])).toEqual([true, true, false, true]);
    expect(nodes[2].data.card).toBe(succeeded);
    expect(edges.map((edge, i) => edge === before.edges[i])).toEqual([false, true]);
    expect(edges[0].animated).toBe(false);
  });

  it("take a new node when only the card's position changed", () => {
    const moved = { ...gen, posX: 40 };
    const after = buildCardGraph(snapshotOf({ generatorCards: [moved], resultCards: [running, other], imageCards: [img] }));
    const nodes = reuseUnchangedNodes(before.nodes, after.nodes);
    expect(nodes[1]).not.toBe(before.nodes[1]);
    expect(nodes[1].position).toEqual({ x: 40, y: 0 });
    expect(reuseUnchangedEdges(before.edges, after.edges)).toBe(before.edges);
  });

  it("follow the new list when cards come, go or change order", () => {
    const removed = buildCardGraph(snapshotOf({ generatorCards: [gen], resultCards: [other], imageCards: [img] }));
    const nodes = reuseUnchangedNodes(before.nodes, removed.nodes);
    expect(nodes.map((node) => node.id)).toEqual(["imgcard_1", "gen_1", "res_2"]);
    expect(nodes[2]).toBe(before.nodes[3]);
    expect(reuseUnchangedEdges(before.edges, removed.edges)).toEqual([before.edges[1]]);

    const reordered = buildCardGraph(snapshotOf({ generatorCards: [gen], resultCards: [other, running], imageCards: [img] }));
    const again = reuseUnchangedNodes(before.nodes, reordered.nodes);
    expect(again).not.toBe(before.nodes);
    expect(again.map((node) => node.id)).toEqual(["imgcard_1", "gen_1", "res_2", "res_1"]);
    expect(again[3]).toBe(before.nodes[2]);
  });

  it("take a new edge when its label changes", () => {
    const relabelled = { ...other, aspectRatio: "16:9" };
    const after = buildCardGraph(snapshotOf({ generatorCards: [gen], resultCards: [running, relabelled], imageCards: [img] }));
    const edges = reuseUnchangedEdges(before.edges, after.edges);
    expect(edges[0]).toBe(before.edges[0]);
    expect(edges[1].label).toBe("第2批 · 16:9");
  });
});
