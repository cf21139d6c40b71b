// Plain stand-ins for the three card components, for the canvas suites that need cards of a known
// size: the widths of the studio's cards, fixed heights, the two hidden connection points, a drag
// on the body and a text field that never starts one.

import { Handle, Position, type NodeProps, type NodeTypes } from "@xyflow/react";
import { memo, type CSSProperties } from "react";
import type { GeneratorCardNode, ImageCardNode, ResultCardNode } from "../../src/canvas/cardGraph";
import { CARD_SOURCE_HANDLE_ID, CARD_TARGET_HANDLE_ID } from "../../src/canvas/cardGraph";

function Handles() {
  return (
    <>
      <Handle type="target" id={CARD_TARGET_HANDLE_ID} position={Position.Left} className="lumacrest-hidden-handle" />
      <Handle type="source" id={CARD_SOURCE_HANDLE_ID} position={Position.Right} className="lumacrest-hidden-handle" />
    </>
  );
}

function cardStyle(width: number, height: number, fill: string): CSSProperties {
  return { width, height, background: fill, padding: 10, display: "flex", flexDirection: "column", gap: 6 };
}

function StandInGenerator({ id, data, selected }: NodeProps<GeneratorCardNode>) {
  return (
    <div
      className={`pop-card ${selected ? "pop-card-selected" : ""}`}
      data-testid={`card-${id}`}
      style={cardStyle(412, 260, "var(--bg-surface)")}
    >
      <Handles />
      <strong className="text-[12px] font-black">{data.card.params.mainTitle || "封面生成器卡"}</strong>
      <input className="pop-input nodrag px-2 py-1 text-[12px]" aria-label={`标题 ${id}`} defaultValue={data.card.params.mainTitle} />
    </div>
  );
}

function StandInResult({ id, data, selected }: NodeProps<ResultCardNode>) {
  const running = ["queued", "uploading", "generating"].includes(data.card.status);
  return (
    <div
      className={`pop-card pop-card-result ${selected ? "pop-card-selected" : ""}`}
      data-testid={`card-${id}`}
      data-status={data.card.status}
      style={cardStyle(280, 360, "var(--bg-surface)")}
    >
      <Handles />
      <strong className="text-[12px] font-black">{data.card.titleSnapshot || "结果卡"}</strong>
      <div className={running ? "lumacrest-shimmer" : ""} style={{ flex: 1, borderRadius: 8 }} />
      <span className="text-[11px]">{data.card.status}</span>
    </div>
  );
}

function StandInImage({ id, data, selected }: NodeProps<ImageCardNode>) {
  return (
    <div
      className={`pop-card pop-card-image ${selected ? "pop-card-selected" : ""}`}
      data-testid={`card-${id}`}
      style={cardStyle(280, 300, "var(--bg-surface)")}
    >
      <Handles />
      <strong className="text-[12px] font-black">{data.card.title || "本地图片卡"}</strong>
    </div>
  );
}

export const standInNodeTypes: NodeTypes = {
  generatorCard: memo(StandInGenerator),
  resultCard: memo(StandInResult),
  imageCard: memo(StandInImage),
};
