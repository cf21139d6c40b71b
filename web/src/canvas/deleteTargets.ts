// What the delete confirmation is asked to remove for the selected cards, with the label it shows
// for each, in the order the canvas holds them.

import type { CardNode } from "./cardGraph";

export type DeleteTargetKind = "generator" | "result" | "image";

export interface DeleteTarget {
  id: string;
  kind: DeleteTargetKind;
  label: string;
}

function nonEmpty(text: string | null | undefined): string | null {
  return text ? text : null;
}

export function deleteTargetOf(node: CardNode): DeleteTarget {
  switch (node.type) {
    case "generatorCard": {
      const { params } = node.data.card;
      const label = nonEmpty(params.mainTitle?.trim()) ?? nonEmpty(params.refTemplateTitle) ?? "封面生成器卡";
      return { id: node.id, kind: "generator", label };
    }
    case "imageCard":
      return { id: node.id, kind: "image", label: nonEmpty(node.data.card.title?.trim()) ?? "本地图片卡" };
    default: {
      const card = node.data.card;
      const title = nonEmpty(card.titleSnapshot) ?? "结果卡";
      return { id: node.id, kind: "result", label: `${title} (${card.aspectRatio} · 第${card.batchIndex}批)` };
    }
  }
}

export function deleteTargetsOf(nodes: readonly CardNode[]): DeleteTarget[] {
  return nodes.filter((node) => node.selected === true).map(deleteTargetOf);
}
