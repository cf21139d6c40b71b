// The delete confirmation's texts for the cards waiting to be removed.

import type { DeleteTarget, DeleteTargetKind } from "../store/studioState";

const KIND_NAMES: Record<DeleteTargetKind, string> = {
  generator: "生成器卡",
  image: "图片卡",
  result: "结果卡",
};

export function deleteDialogTitle(targets: readonly DeleteTarget[]): string {
  if (targets.length === 1) return `确认删除${KIND_NAMES[targets[0].kind] ?? KIND_NAMES.result}？`;
  return `确认删除选中的 ${targets.length} 张画布卡片？`;
}

export const GENERATOR_DELETE_HINT =
  "提示：删除「生成器卡」会一并清理其在当前画布关联的结果卡节点，但您已生成的所有高清封面原图仍会完整保留在「历史成片库」中，绝不丢失。";
export const IMAGE_DELETE_HINT =
  "提示：仅从当前画布移除该图片卡，不会删除您电脑文件夹中的原始照片，也不影响已派生的封面生成器卡。";
export const CARD_DELETE_HINT = "提示：仅从当前画布移除该卡片节点，已生成的高清封面原图仍安全保留在「历史成片库」中。";

export function deleteDialogHint(targets: readonly DeleteTarget[]): string {
  if (targets.some((target) => target.kind === "generator")) return GENERATOR_DELETE_HINT;
  if (targets.length > 0 && targets.every((target) => target.kind === "image")) return IMAGE_DELETE_HINT;
  return CARD_DELETE_HINT;
}
