// The positions a layout save sends: every card on the canvas, moved or not, in canvas order.

import type { NodeKind, NodePositionPatch } from "../api/types";
import type { CardNode } from "./cardGraph";

function nodeKindOf(node: CardNode): NodeKind {
  if (node.type === "generatorCard") return "generator";
  if (node.type === "imageCard") return "image";
  return "result";
}

export function layoutPositionsOf(nodes: readonly CardNode[]): NodePositionPatch[] {
  return nodes.map((node) => ({ id: node.id, nodeKind: nodeKindOf(node), posX: node.position.x, posY: node.position.y }));
}
