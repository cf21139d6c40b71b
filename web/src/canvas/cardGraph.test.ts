import { describe, expect, it } from "vitest";
import { CARD_SOURCE_HANDLE_ID, CARD_TARGET_HANDLE_ID, buildCardGraph, type CardEdge } from "./cardGraph";
import { generatorCard, imageCard, resultCard, snapshotOf } from "./testing/canvasFixtures";

const ids = (list: { id: string }[]) => list.map((item) => item.id);

describe("buildCardGraph: nodes", () => {
  it("gives nothing for an empty project, with or without an image card list", () => {
    expect(buildCardGraph(snapshotOf({}))).toEqual({ nodes: [], edges: [] });
    expect(buildCardGraph({ generatorCards: [], resultCards: [] })).toEqual({ nodes: [], edges: [] });
    expect(buildCardGraph({ generatorCards: [], resultCards: [], imageCards: null })).toEqual({ nodes: [], edges: [] });
  });

  it("stacks image cards, then generator cards, then result cards, each in snapshot order", () => {
    const gen = generatorCard("gen_1", { posX: 10, posY: 20 });
    const res = resultCard("res_1", "gen_1", { posX: 500.5, posY: -30 });
    const img = imageCard("imgcard_1", { posX: -400, posY: 7 });
    const { nodes } = buildCardGraph(
      snapshotOf({
        generatorCards: [gen, generatorCard("gen_2")],
        resultCards: [res, resultCard("res_2", "gen_2")],
        imageCards: [img, imageCard("imgcard_2")],
      }),
    );
    expect(nodes.map((node) => [node.id, node.type])).toEqual([
      ["imgcard_1", "imageCard"],
      ["imgcard_2", "imageCard"],
      ["gen_1", "generatorCard"],
      ["gen_2", "generatorCard"],
      ["res_1", "resultCard"],
      ["res_2", "resultCard"],
    ]);
    expect(nodes[0]).toEqual({ id: "imgcard_1", type: "imageCard", position: { x: -400, y: 7 }, data: { card: img } });
    expect(nodes[2].position).toEqual({ x: 10, y: 20 });
    expect(nodes[4].position).toEqual({ x: 500.5, y: -30 });
    expect(nodes[2].data.card).toBe(gen);
    expect(nodes[4].data.card).toBe(res);
  });

  it("keeps result cards whose generator card is not in the snapshot, unconnected", () => {
    const { nodes, edges } = buildCardGraph(snapshotOf({ resultCards: [resultCard("res_1", "gen_gone")] }));
    expect(ids(nodes)).toEqual(["res_1"]);
    expect(edges).toEqual([]);
  });
});

describe("buildCardGraph: derivation edges", () => {
  const derivationLook = {
    type: "default",
    sourceHandle: CARD_SOURCE_HANDLE_ID,
    targetHandle: CARD_TARGET_HANDLE_ID,
    label: "衍生精修",
    animated: false,
    style: { stroke: "#00B8E6", strokeWidth: 3.2, strokeDasharray: "8 5" },
    labelStyle: { fill: "#111111", fontSize: 11, fontWeight: 900 },
    labelBgStyle: { fill: "#00D2FF", fillOpacity: 1, stroke: "#111111", strokeWidth: 2 },
    labelBgPadding: [7, 4],
    labelBgBorderRadius: 6,
  };

  it("joins a generator card to the image card it was derived from, until that card goes", () => {
    const img = imageCard("imgcard_1");
    const derived = generatorCard("gen_2", { sourceResultCardId: "imgcard_1" });
    const withImage = buildCardGraph(snapshotOf({ generatorCards: [derived], imageCards: [img] }));
    expect(withImage.edges).toEqual([
      { id: "edge_promote_imgcard_1_gen_2", source: "imgcard_1", target: "gen_2", ...derivationLook },
    ]);

    const afterDelete = buildCardGraph(snapshotOf({ generatorCards: [derived] }));
    expect(ids(afterDelete.nodes)).toEqual(["gen_2"]);
    expect(afterDelete.edges).toEqual([]);
  });

  it("joins a generator card to the result card it was derived from", () => {
    const { edges } = buildCardGraph(
      snapshotOf({
        generatorCards: [generatorCard("gen_1"), generatorCard("gen_2", { sourceResultCardId: "res_1" })],
        resultCards: [resultCard("res_1", "gen_1")],
      }),
    );
    expect(edges.map((edge) => [edge.id, edge.source, edge.target])).toEqual([
      ["edge_promote_res_1_gen_2", "res_1", "gen_2"],
      ["edge_batch_gen_1_res_1", "gen_1", "res_1"],
    ]);
  });

  it.each([
    ["a card of another project or a deleted card", "res_elsewhere"],
    ["another generator card", "gen_1"],
    ["an empty id", ""],
  ])("gives no edge for a source that names %s", (_name, sourceId) => {
    const { edges } = buildCardGraph(
      snapshotOf({ generatorCards: [generatorCard("gen_1"), generatorCard("gen_2", { sourceResultCardId: sourceId })] }),
    );
    expect(edges).toEqual([]);
  });
});

describe("buildCardGraph: batch edges", () => {
  const running = {
    animated: true,
    style: { stroke: "#FF9900", strokeWidth: 3.8, strokeDasharray: "8 5" },
    labelStyle: { fill: "#111111", fontSize: 10, fontWeight: 900 },
    labelBgStyle: { fill: "#FFD600", fillOpacity: 1, stroke: "#111111", strokeWidth: 2 },
  };
  const failed = {
    animated: false,
    style: { stroke: "#FF2E63", strokeWidth: 3 },
    labelStyle: { fill: "#FFFFFF", fontSize: 10, fontWeight: 900 },
    labelBgStyle: { fill: "#FF2E63", fillOpacity: 1, stroke: "#111111", strokeWidth: 2 },
  };
  const done = {
    animated: false,
    style: { stroke: "#00C853", strokeWidth: 3 },
    labelStyle: { fill: "#111111", fontSize: 10, fontWeight: 900 },
    labelBgStyle: { fill: "#FFD600", fillOpacity: 1, stroke: "#111111", strokeWidth: 2 },
  };

  function batchEdgeFor(status: string): CardEdge {
    const graph = buildCardGraph(
      snapshotOf({ generatorCards: [generatorCard("gen_1")], resultCards: [resultCard("res_1", "gen_1", { status })] }),
    );
    return graph.edges[0];
  }

  it.each([
    ["queued", running],
    ["uploading", running],
    ["generating", running],
    ["failed", failed],
    ["succeeded", done],
    ["archived", done],
  ])("a result card in status %s", (status, look) => {
    const edge = batchEdgeFor(status);
    expect(edge).toMatchObject(look);
    expect(edge.style).toEqual(look.style);
    expect(edge).toMatchObject({ labelBgPadding: [6, 3], labelBgBorderRadius: 6, type: "default" });
  });

  it("labels each edge with its batch and ratio and runs from the generator card to the result", () => {
    const graph = buildCardGraph(
      snapshotOf({
        generatorCards: [generatorCard("gen_1")],
        resultCards: [resultCard("res_1", "gen_1", { batchIndex: 3, aspectRatio: "9:16" })],
      }),
    );
    expect(graph.edges).toEqual([
      expect.objectContaining({
        id: "edge_batch_gen_1_res_1",
        source: "gen_1",
        target: "res_1",
        sourceHandle: CARD_SOURCE_HANDLE_ID,
        targetHandle: CARD_TARGET_HANDLE_ID,
        label: "第3批 · 9:16",
      }),
    ]);
  });

  it("lists derivation edges in generator order, then batch edges in result order", () => {
    const graph = buildCardGraph(
      snapshotOf({
        generatorCards: [
          generatorCard("gen_1"),
          generatorCard("gen_3", { sourceResultCardId: "imgcard_1" }),
          generatorCard("gen_2", { sourceResultCardId: "res_b" }),
        ],
        resultCards: [resultCard("res_b", "gen_1"), resultCard("res_a", "gen_2"), resultCard("res_c", "gen_gone")],
        imageCards: [imageCard("imgcard_1")],
      }),
    );
    expect(ids(graph.edges)).toEqual([
      "edge_promote_imgcard_1_gen_3",
      "edge_promote_res_b_gen_2",
      "edge_batch_gen_1_res_b",
      "edge_batch_gen_2_res_a",
    ]);
  });
});
