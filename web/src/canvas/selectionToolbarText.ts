// The texts of the toolbar shown over a selection of cards.

import type { CardNode } from "./cardGraph";

export interface SelectionCounts {
  total: number;
  generator: number;
  image: number;
  result: number;
}

export function selectionCounts(selected: readonly CardNode[]): SelectionCounts {
  const counts = { total: selected.length, generator: 0, image: 0, result: 0 };
  for (const node of selected) {
    if (node.type === "generatorCard") counts.generator += 1;
    else if (node.type === "imageCard") counts.image += 1;
    else counts.result += 1;
  }
  return counts;
}

// "生成卡 1 · 结果卡 2": the kinds present, in a fixed order.
export function selectionPartsText(counts: SelectionCounts): string {
  const parts: [string, number][] = [
    ["生成卡", counts.generator],
    ["图片卡", counts.image],
    ["结果卡", counts.result],
  ];
  return parts
    .filter(([, count]) => count > 0)
    .map(([name, count]) => `${name} ${count}`)
    .join(" · ");
}

export function selectionSummaryText(counts: SelectionCounts): string {
  return `已选中 ${counts.total} 张卡片（${selectionPartsText(counts)}）`;
}

export function bulkDeleteButtonText(total: number): string {
  return total > 1 ? `批量删除已选 (${total})` : "删除选中卡片";
}
