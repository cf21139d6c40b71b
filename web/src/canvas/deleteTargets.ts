// What the delete confirmation is asked to remove for the selected cards, with the label it shows
// for each, in the order the canvas holds them.

import { trimUnicodeWhitespace } from "../rules/unicodeWhitespace";
import type { DeleteTarget } from "../store/studioState";
import type { CardNode } from "./cardGraph";

function nonEmpty(text: string | null | undefined): string | null {
  return text ? text : null;
}

const trimmed = (text: string | null | undefined) => nonEmpty(trimUnicodeWhitespace(text ?? ""));

export function deleteTargetOf(node: CardNode): DeleteTarget {
  switch (node.type) {
    case "generatorCard": {
      const { params } = node.data.card;
      const label = trimmed(params.mainTitle) ?? nonEmpty(params.refTemplateTitle) ?? "封面生成器卡";
      return { id: node.id, kind: "generator", label };
    }
    case "imageCard":
      return { id: node.id, kind: "image", label: trimmed(node.data.card.title) ?? "本地图片卡" };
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
