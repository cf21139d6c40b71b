// The canvas's nodes and edges, built from the open project as the store holds it: one node per
// card, an edge from each card a generator card was derived from, and an edge from each generator
// card to each of its result cards, coloured by the result's status. Pure: it reads only the
// snapshot it is given.

import type { CSSProperties } from "react";
import type { Edge, Node } from "@xyflow/react";
import type { CanvasImageCard, CanvasProjectSnapshot, GeneratorCard, ResultCard } from "../api/types";

// Every card has an invisible incoming point on its left edge and an outgoing one on its right.
export const CARD_TARGET_HANDLE_ID = "card-in";
export const CARD_SOURCE_HANDLE_ID = "card-out";

export type GeneratorCardNode = Node<{ card: GeneratorCard }, "generatorCard">;
export type ResultCardNode = Node<{ card: ResultCard }, "resultCard">;
export type ImageCardNode = Node<{ card: CanvasImageCard }, "imageCard">;
export type CardNode = GeneratorCardNode | ResultCardNode | ImageCardNode;
export type CardNodeType = CardNode["type"];
export type CardEdge = Edge;

export interface CardGraph {
  nodes: CardNode[];
  edges: CardEdge[];
}

export type CardGraphSource = Pick<CanvasProjectSnapshot, "generatorCards" | "resultCards"> & {
  imageCards?: CanvasImageCard[] | null;
};

export const DERIVATION_EDGE_LABEL = "衍生精修";

// Looks shared by every edge of the same kind, so an unchanged edge compares equal by identity.
interface EdgeLook {
  animated: boolean;
  style: CSSProperties;
  labelStyle: CSSProperties;
  labelBgStyle: CSSProperties;
  labelBgPadding: [number, number];
}

const LABEL_BORDER = { stroke: "#111111", strokeWidth: 2 } as const;
const LABEL_BG_RADIUS = 6;

function edgeLook(
  line: CSSProperties,
  labelFill: string,
  labelText: string,
  fontSize: number,
  padding: [number, number],
  animated: boolean,
): EdgeLook {
  return Object.freeze({
    animated,
    style: Object.freeze(line),
    labelStyle: Object.freeze({ fill: labelText, fontSize, fontWeight: 900 }),
    labelBgStyle: Object.freeze({ fill: labelFill, fillOpacity: 1, ...LABEL_BORDER }),
    labelBgPadding: Object.freeze(padding) as [number, number],
  });
}

export const DERIVATION_EDGE_LOOK = edgeLook(
  { stroke: "#00B8E6", strokeWidth: 3.2, strokeDasharray: "8 5" },
  "#00D2FF",
  "#111111",
  11,
  [7, 4],
  false,
);

export const BATCH_EDGE_LOOKS = Object.freeze({
  running: edgeLook({ stroke: "#FF9900", strokeWidth: 3.8, strokeDasharray: "8 5" }, "#FFD600", "#111111", 10, [6, 3], true),
  failed: edgeLook({ stroke: "#FF2E63", strokeWidth: 3 }, "#FF2E63", "#FFFFFF", 10, [6, 3], false),
  done: edgeLook({ stroke: "#00C853", strokeWidth: 3 }, "#FFD600", "#111111", 10, [6, 3], false),
});

const RUNNING_STATUSES: ReadonlySet<string> = new Set(["queued", "uploading", "generating"]);

// Any status the page does not know is drawn as finished.
export function batchEdgeLook(status: string): EdgeLook {
  if (RUNNING_STATUSES.has(status)) return BATCH_EDGE_LOOKS.running;
  if (status === "failed") return BATCH_EDGE_LOOKS.failed;
  return BATCH_EDGE_LOOKS.done;
}

export function batchEdgeLabel(card: Pick<ResultCard, "batchIndex" | "aspectRatio">): string {
  return `第${card.batchIndex}批 · ${card.aspectRatio}`;
}

function cardEdge(id: string, source: string, target: string, label: string, look: EdgeLook): CardEdge {
  return {
    id,
    type: "default",
    source,
    target,
    sourceHandle: CARD_SOURCE_HANDLE_ID,
    targetHandle: CARD_TARGET_HANDLE_ID,
    label,
    labelBgBorderRadius: LABEL_BG_RADIUS,
    ...look,
  };
}

function cardNode<T extends CardNodeType, C extends { id: string; posX: number; posY: number }>(type: T, card: C) {
  return { id: card.id, type, position: { x: card.posX, y: card.posY }, data: { card } };
}

export function buildCardGraph(snapshot: CardGraphSource): CardGraph {
  const imageCards = snapshot.imageCards ?? [];
  const generatorIds = new Set(snapshot.generatorCards.map((card) => card.id));
  const derivableIds = new Set([...snapshot.resultCards, ...imageCards].map((card) => card.id));

  const nodes: CardNode[] = [];
  const derivationEdges: CardEdge[] = [];
  const batchEdges: CardEdge[] = [];

  for (const card of imageCards) nodes.push(cardNode("imageCard", card));
  for (const card of snapshot.generatorCards) {
    nodes.push(cardNode("generatorCard", card));
    const sourceId = card.sourceResultCardId;
    if (sourceId && derivableIds.has(sourceId)) {
      const id = `edge_promote_${sourceId}_${card.id}`;
      derivationEdges.push(cardEdge(id, sourceId, card.id, DERIVATION_EDGE_LABEL, DERIVATION_EDGE_LOOK));
    }
  }
  for (const card of snapshot.resultCards) {
    nodes.push(cardNode("resultCard", card));
    if (generatorIds.has(card.generatorCardId)) {
      const id = `edge_batch_${card.generatorCardId}_${card.id}`;
      batchEdges.push(cardEdge(id, card.generatorCardId, card.id, batchEdgeLabel(card), batchEdgeLook(card.status)));
    }
  }
  return { nodes, edges: [...derivationEdges, ...batchEdges] };
}
