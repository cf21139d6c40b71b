import { describe, expect, it } from "vitest";
import { buildCardGraph, type CardNode } from "./cardGraph";
import { deleteTargetOf, deleteTargetsOf } from "./deleteTargets";
import { bulkDeleteButtonText, selectionCounts, selectionSummaryText } from "./selectionToolbarText";
import { selectAllNodes, selectedNodes } from "./workingNodes";
import { generatorCard, imageCard, resultCard, snapshotOf } from "./testing/canvasFixtures";

const nodeOf = (cards: Parameters<typeof snapshotOf>[0]): CardNode => buildCardGraph(snapshotOf(cards)).nodes[0];
const generatorNode = (params: Parameters<typeof generatorCard>[2]) => nodeOf({ generatorCards: [generatorCard("gen_1", {}, params)] });
const imageNode = (title: string) => nodeOf({ imageCards: [imageCard("imgcard_1", { title })] });
const resultNode = (changes: Parameters<typeof resultCard>[2]) => nodeOf({ resultCards: [resultCard("res_1", "gen_1", changes)] });

describe("deleteTargetOf", () => {
  it.each<[string, CardNode, string]>([
    ["a generator card by its main title, trimmed", generatorNode({ mainTitle: "  新品发布 " }), "新品发布"],
    ["a generator card by its main title, trimmed as the backend trims", generatorNode({ mainTitle: "\u3000新品\u0085" }), "新品"],
    ["a generator card without a title by its template", generatorNode({ mainTitle: "   ", refTemplateTitle: "美食模板" }), "美食模板"],
    ["a blank generator card", generatorNode({ mainTitle: "", refTemplateTitle: null }), "封面生成器卡"],
    ["a generator card with an empty template title", generatorNode({ mainTitle: "", refTemplateTitle: "" }), "封面生成器卡"],
    ["an image card by its title, trimmed", imageNode(" 截图 "), "截图"],
    ["an image card without a title", imageNode("  "), "本地图片卡"],
    ["a result card by title, ratio and batch", resultNode({ titleSnapshot: "新品发布", batchIndex: 2 }), "新品发布 (3:4 · 第2批)"],
    ["a result card without a title snapshot", resultNode({ titleSnapshot: "", aspectRatio: "16:9" }), "结果卡 (16:9 · 第1批)"],
  ])("labels %s", (_name, node, label) => {
    expect(deleteTargetOf(node).label).toBe(label);
  });

  it("names each card's kind and id", () => {
    const nodes = buildCardGraph(
      snapshotOf({ generatorCards: [generatorCard("gen_1")], resultCards: [resultCard("res_1", "gen_1")], imageCards: [imageCard("imgcard_1")] }),
    ).nodes;
    expect(nodes.map(deleteTargetOf).map(({ id, kind }) => [id, kind])).toEqual([
      ["imgcard_1", "image"],
      ["gen_1", "generator"],
      ["res_1", "result"],
    ]);
  });
});

describe("a selection of one generator card and two result cards", () => {
  const nodes = buildCardGraph(
    snapshotOf({
      generatorCards: [generatorCard("gen_1", {}, { mainTitle: "新品发布" }), generatorCard("gen_2")],
      resultCards: [resultCard("res_1", "gen_1"), resultCard("res_2", "gen_1", { batchIndex: 2 })],
      imageCards: [imageCard("imgcard_1")],
    }),
  ).nodes.map((node) => (["gen_1", "res_1", "res_2"].includes(node.id) ? { ...node, selected: true } : node));

  it("shows its counts and the bulk delete button", () => {
    const counts = selectionCounts(selectedNodes(nodes));
    expect(selectionSummaryText(counts)).toBe("已选中 3 张卡片（生成卡 1 · 结果卡 2）");
    expect(bulkDeleteButtonText(counts.total)).toBe("批量删除已选 (3)");
  });

  it("queues its three cards for deletion in canvas order", () => {
    expect(deleteTargetsOf(nodes)).toEqual([
      { id: "gen_1", kind: "generator", label: "新品发布" },
      { id: "res_1", kind: "result", label: "新品发布 (3:4 · 第1批)" },
      { id: "res_2", kind: "result", label: "新品发布 (3:4 · 第2批)" },
    ]);
  });

  it("counts every kind once all cards are selected", () => {
    const counts = selectionCounts(selectedNodes(selectAllNodes(nodes)));
    expect(selectionSummaryText(counts)).toBe("已选中 5 张卡片（生成卡 2 · 图片卡 1 · 结果卡 2）");
  });

  it("names a single card's delete button apart", () => {
    const one = selectionCounts(selectedNodes(nodes).slice(0, 1));
    expect(selectionSummaryText(one)).toBe("已选中 1 张卡片（生成卡 1）");
    expect(bulkDeleteButtonText(one.total)).toBe("删除选中卡片");
  });
});
