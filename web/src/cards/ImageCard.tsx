// An image card: a local image the user placed on the canvas, with the same delivery actions as a
// finished cover and the way to make it the reference of a new generator card.

import type { NodeProps } from "@xyflow/react";
import { Copy, Download, GitBranchPlus, Image as ImageIcon, X } from "lucide-react";
import { memo, type MouseEvent } from "react";
import { resolveImageSource } from "../api/imageSource";
import type { CanvasImageCard } from "../api/types";
import type { ImageCardNode as ImageCardFlowNode } from "../canvas/cardGraph";
import { CardHandles } from "./CardHandles";
import { imageCardDeleteTarget } from "./cardDeleteTargets";
import { imageCardShownTitle } from "./cardLabels";
import { useCardServices } from "./cardServices";
import { deliveryActions, IMAGE_DELIVERY_TEXTS, type DeliveryActions } from "./deliveryActions";
import { suggestedExportName } from "./exportName";
import { DragOutStrip, ZoomButton } from "./imageOverlayControls";
import { RatioChip } from "./RatioChip";
import { useHover } from "./useHover";

function ImageBox({ card, title, delivery }: { card: CanvasImageCard; title: string; delivery: DeliveryActions }) {
  const { client } = useCardServices();
  const { hovered, hoverHandlers } = useHover();
  const hasSize = card.naturalWidth > 0 && card.naturalHeight > 0;
  return (
    <div
      className="relative flex w-full cursor-grab items-center justify-center overflow-hidden rounded-lg"
      style={{ minHeight: 160, border: "2px solid var(--border-subtle)", background: "var(--bg-input)" }}
      {...hoverHandlers}
    >
      {card.localFilePath ? (
        <>
          <img
            src={resolveImageSource(card.localFilePath)}
            alt={title}
            title="按住拖动移动图片卡，双击放大查看原图"
            draggable={false}
            className="block w-full object-contain"
            style={{ maxHeight: 380 }}
            onDoubleClick={delivery.openLightbox}
          />
          {hovered && (
            <>
              <ZoomButton title="放大查看原图" label="放大查看原图" onOpen={delivery.openLightbox} />
              {hasSize && (
                <span
                  className="pointer-events-none absolute bottom-2 left-2 rounded px-1.5 py-px text-[10px] font-black"
                  style={{ background: "#111111", color: "#ffffff" }}
                >
                  {card.naturalWidth} × {card.naturalHeight}
                </span>
              )}
              {client.isDesktop() && (
                <DragOutStrip
                  className="absolute bottom-2 right-2"
                  title="按住此标签可将图片直接拖进剪映 / 微信 / 文件管理器"
                  onDragStart={delivery.onDragStart}
                  text="拖出原图"
                />
              )}
            </>
          )}
        </>
      ) : (
        <p className="text-[11px] font-bold" style={{ color: "var(--text-muted)" }}>
          图片资源不可用
        </p>
      )}
    </div>
  );
}

function ImageCardButtons({ cardId, delivery }: { cardId: string; delivery: DeliveryActions }) {
  const { store } = useCardServices();
  return (
    <div className="flex flex-col gap-2">
      <button
        type="button"
        className="lc-cyan-chip flex w-full items-center justify-center gap-1 rounded-lg px-2 py-1.5 text-[11px] font-black"
        onClick={() => void store.getState().promoteImageCardToNewCard(cardId)}
      >
        <GitBranchPlus size={13} strokeWidth={2.6} aria-hidden />
        作为参考图继续生成
      </button>
      <div className="grid grid-cols-2 gap-2">
        <button
          type="button"
          className="lc-subtle-btn flex items-center justify-center gap-1 rounded-lg px-2 py-1.5 text-[11px] font-black"
          onClick={() => void delivery.copy()}
        >
          <Copy size={13} strokeWidth={2.6} style={{ color: "var(--pop-magenta)" }} aria-hidden />
          复制图片
        </button>
        <button
          type="button"
          className="lc-emerald-chip flex items-center justify-center gap-1 rounded-lg px-2 py-1.5 text-[11px] font-black"
          onClick={() => void delivery.saveAs()}
        >
          <Download size={13} strokeWidth={2.6} aria-hidden />
          另存为
        </button>
      </div>
    </div>
  );
}

const ImageCardBody = memo(function ImageCardBody({ card, selected }: { card: CanvasImageCard; selected: boolean }) {
  const services = useCardServices();
  const title = imageCardShownTitle(card);
  const filePath = card.localFilePath ?? "";
  const delivery = deliveryActions(
    services,
    filePath,
    suggestedExportName({ title: card.title, aspectRatio: card.aspectRatio, createdAt: card.createdAt, source: filePath }),
    IMAGE_DELIVERY_TEXTS,
  );
  const remove = (event: MouseEvent) => {
    event.stopPropagation();
    services.store.getState().requestDeleteCards([imageCardDeleteTarget(card)]);
  };

  return (
    <div
      className={`pop-card pop-card-image relative select-none overflow-hidden ${selected ? "pop-card-selected" : ""}`}
      style={{ width: 280 }}
      role="group"
      aria-label="画布图片卡"
    >
      <CardHandles />
      <div
        className="pop-header-halftone flex cursor-grab items-center gap-1.5 px-2.5 py-1.5 text-[11px] font-black"
        style={{
          background: "var(--img-header-bg)",
          color: "var(--img-header-ink)",
          borderBottom: "2.5px solid var(--border-subtle)",
        }}
      >
        <span
          className="relative z-[1] flex shrink-0 items-center gap-0.5 rounded px-1.5 py-px text-[10px] font-black"
          style={{ color: "#ffffff", background: "#111111" }}
        >
          <ImageIcon size={11} strokeWidth={2.8} aria-hidden />
          图片
        </span>
        <RatioChip ratio={card.aspectRatio} />
        <span className="relative z-[1] min-w-0 flex-1 truncate" title={title}>
          {title}
        </span>
        <button
          type="button"
          className="nodrag relative z-[1] flex h-5 w-5 shrink-0 items-center justify-center rounded hover:bg-black/15"
          title="从无限画布移除此图片卡（需二次确认，不影响电脑原文件）"
          aria-label="移除画布图片卡"
          onClick={remove}
        >
          <X size={14} strokeWidth={3} aria-hidden />
        </button>
      </div>
      <div className="flex flex-col gap-2 p-2.5">
        <ImageBox card={card} title={title} delivery={delivery} />
        {card.localFilePath && <ImageCardButtons cardId={card.id} delivery={delivery} />}
      </div>
    </div>
  );
});

// Drawn again only when the record or the selection changes, not on every frame of a drag.
function ImageCardComponent({ data, selected }: NodeProps<ImageCardFlowNode>) {
  return <ImageCardBody card={data.card} selected={selected} />;
}

export const ImageCardNode = memo(ImageCardComponent);
