// An image card: a local image the user placed on the canvas, with the same delivery actions as a
// finished cover and the way to make it the reference of a new generator card.

import type { NodeProps } from "@xyflow/react";
import { Image as ImageIcon } from "lucide-react";
import { memo, type MouseEvent } from "react";
import { resolveImageSource } from "../api/imageSource";
import type { CanvasImageCard } from "../api/types";
import type { ImageCardNode as ImageCardFlowNode } from "../canvas/cardGraph";
import { CardHandles } from "./CardHandles";
import { imageCardDeleteTarget } from "./cardDeleteTargets";
import { imageCardShownTitle } from "./cardLabels";
import { useCardServices } from "./cardServices";
import { deliveryActions, IMAGE_DELIVERY_TEXTS, type DeliveryActions } from "./deliveryActions";
import { ContinueFromImageButton, CopyAndSaveButtons } from "./DeliveryButtons";
import { suggestedExportName } from "./exportName";
import { HoverImageFrame } from "./HoverImageFrame";
import { CardRemoveButton } from "./CardRemoveButton";
import { RatioChip } from "./RatioChip";

const kImageBoxClass = "relative flex w-full cursor-grab items-center justify-center overflow-hidden rounded-lg";
const kImageBoxStyle = { minHeight: 160, border: "2px solid var(--border-subtle)", background: "var(--bg-input)" };

function ImageBox({ card, title, delivery }: { card: CanvasImageCard; title: string; delivery: DeliveryActions }) {
  const { client } = useCardServices();
  if (!card.localFilePath) {
    return (
      <div className={kImageBoxClass} style={kImageBoxStyle}>
        <p className="text-[11px] font-bold" style={{ color: "var(--text-muted)" }}>
          图片资源不可用
        </p>
      </div>
    );
  }
  const hasSize = card.naturalWidth > 0 && card.naturalHeight > 0;
  return (
    <HoverImageFrame
      className={kImageBoxClass}
      style={kImageBoxStyle}
      image={{
        src: resolveImageSource(card.localFilePath),
        alt: title,
        title: "按住拖动移动图片卡，双击放大查看原图",
        className: "block w-full object-contain",
        style: { maxHeight: 380 },
      }}
      zoom={{ title: "放大查看原图", label: "放大查看原图" }}
      dragOut={
        client.isDesktop()
          ? { className: "absolute bottom-2 right-2", title: "按住此标签可将图片直接拖进剪映 / 微信 / 文件管理器", text: "拖出原图" }
          : null
      }
      delivery={delivery}
      hoverMarks={
        hasSize && (
          <span
            className="pointer-events-none absolute bottom-2 left-2 rounded px-1.5 py-px text-[10px] font-black"
            style={{ background: "#111111", color: "#ffffff" }}
          >
            {card.naturalWidth} × {card.naturalHeight}
          </span>
        )
      }
    />
  );
}

function ImageCardButtons({ cardId, delivery }: { cardId: string; delivery: DeliveryActions }) {
  const { store } = useCardServices();
  return (
    <div className="flex flex-col gap-2">
      <ContinueFromImageButton onPromote={() => void store.getState().promoteImageCardToNewCard(cardId)} />
      <CopyAndSaveButtons delivery={delivery} />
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
        <CardRemoveButton title="从无限画布移除此图片卡（需二次确认，不影响电脑原文件）" label="移除画布图片卡" onClick={remove} />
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
