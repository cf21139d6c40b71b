// A result card: one ratio of a generation batch through its life. Running, it names the model at
// work; failed, it shows the service's message and a retry; finished, the cover with its delivery
// actions; and, once the cover was deleted from the history, only a note.

import { useStore, type NodeProps } from "@xyflow/react";
import { FileX2, LoaderCircle, RefreshCw, TriangleAlert } from "lucide-react";
import { memo, type MouseEvent } from "react";
import { sizedImageSource } from "../api/imageSource";
import type { ResultCard } from "../api/types";
import type { ResultCardNode as ResultCardFlowNode } from "../canvas/cardGraph";
import { selectIsRetrying } from "../store/selectors";
import { CardHandles } from "./CardHandles";
import { resultCoverSide } from "./coverSize";
import { resultCardDeleteTarget } from "./cardDeleteTargets";
import { resultDisplayState, resultImageBoxRatio, resultModelId, runningResultLine } from "./cardLabels";
import { useCardServices } from "./cardServices";
import { deliveryActions, RESULT_DELIVERY_TEXTS, type DeliveryActions } from "./deliveryActions";
import { ContinueFromImageButton, CopyAndSaveButtons } from "./DeliveryButtons";
import { suggestedExportName } from "./exportName";
import { HoverImageFrame } from "./HoverImageFrame";
import { CardRemoveButton } from "./CardRemoveButton";
import { RatioChip } from "./RatioChip";

function RunningOverlay({ card }: { card: ResultCard }) {
  const { store } = useCardServices();
  const modelId = store((state) => resultModelId(state.activeProject, card));
  return (
    <div className="lumacrest-shimmer absolute inset-0 flex flex-col items-center justify-center gap-2.5 p-3 text-center">
      <span className="pop-sticker rounded-md px-2 py-0.5 text-[11px]">⚡ ZAP! 渲染中</span>
      <LoaderCircle size={28} strokeWidth={2.8} className="animate-spin" style={{ color: "var(--pop-magenta)" }} aria-hidden />
      <p className="text-[11px] font-black" style={{ color: "var(--text-primary)" }}>
        {runningResultLine(card.status, modelId)}
      </p>
      <p className="text-[10px] font-bold" style={{ color: "var(--text-secondary)" }}>
        完成后自动无损落盘至本机
      </p>
    </div>
  );
}

function FailedOverlay({ card }: { card: ResultCard }) {
  const { store } = useCardServices();
  const retrying = store(selectIsRetrying(card.id));
  return (
    <div className="absolute inset-0 flex flex-col items-center justify-center gap-2.5 overflow-auto p-3 text-center">
      <span className="pop-sticker-magenta rounded-md px-2 py-0.5 text-[11px]">OOPS!</span>
      <TriangleAlert size={28} strokeWidth={2.6} style={{ color: "var(--accent-danger)" }} aria-hidden />
      <p className="lc-danger-text break-words text-[11px] font-bold [overflow-wrap:anywhere]">
        {card.errorMessage || "该尺寸生成未成功"}
      </p>
      <button
        type="button"
        className="pop-btn lc-danger-box nodrag flex items-center gap-1.5 rounded-lg px-3 py-1.5 text-[11px] font-black"
        style={retrying ? { opacity: 0.5 } : undefined}
        disabled={retrying}
        onClick={() => void store.getState().retrySingleResultCard(card.id)}
      >
        <RefreshCw size={13} strokeWidth={2.8} className={retrying ? "animate-spin" : undefined} aria-hidden />
        {retrying ? "提交重试中…" : "重试此尺寸"}
      </button>
    </div>
  );
}

function FinishedImage({ card, delivery }: { card: ResultCard; delivery: DeliveryActions }) {
  // The size changes only when the zoom crosses to another copy size, so a zoom gesture draws the
  // card again a few times at most; the web view keeps the old copy up until the new one is in.
  const side = useStore((flow) => resultCoverSide(card.aspectRatio, flow.transform[2], window.devicePixelRatio));
  return (
    <HoverImageFrame
      className="absolute inset-0"
      image={{
        src: sizedImageSource(card.localFilePath, side),
        alt: `封面 ${card.aspectRatio}`,
        title: "按住拖动移动卡片，双击放大查看高清细节",
        className: "h-full w-full object-cover",
      }}
      zoom={{ title: "点击放大查看高清细节", label: "放大查看高清封面" }}
      dragOut={{
        className: "absolute inset-x-2 bottom-2",
        title: "按住此条可将封面直接拖进剪映 / 微信 / 文件管理器",
        text: "按住此处拖进剪映 / 微信",
      }}
      delivery={delivery}
      marks={
        <span className="pop-sticker pointer-events-none absolute left-2 top-2 rounded-md px-1.5 py-px text-[10px]">
          BOOM! 成片
        </span>
      }
    />
  );
}

function FileRemovedNote() {
  return (
    <div
      className="absolute inset-0 flex flex-col items-center justify-center gap-2 p-3 text-center"
      style={{ opacity: 0.7, color: "var(--text-secondary)" }}
    >
      <FileX2 size={28} strokeWidth={2.4} aria-hidden />
      <p className="text-[11px] font-bold">原图已从历史成片库清理</p>
    </div>
  );
}

function DeliveryButtons({ cardId, delivery }: { cardId: string; delivery: DeliveryActions }) {
  const { store } = useCardServices();
  return (
    <div className="flex flex-col gap-2">
      <CopyAndSaveButtons delivery={delivery} />
      <ContinueFromImageButton onPromote={() => void store.getState().promoteResultToNewCard(cardId)} />
    </div>
  );
}

const ResultCardBody = memo(function ResultCardBody({ card, selected }: { card: ResultCard; selected: boolean }) {
  const services = useCardServices();
  const { store } = services;
  const state = resultDisplayState(card);
  const failed = state === "failed";
  const filePath = card.localFilePath ?? "";
  const delivery = deliveryActions(
    services,
    filePath,
    suggestedExportName({
      title: card.titleSnapshot,
      aspectRatio: card.aspectRatio,
      createdAt: card.createdAt,
      source: filePath,
    }),
    RESULT_DELIVERY_TEXTS,
  );
  const remove = (event: MouseEvent) => {
    event.stopPropagation();
    store.getState().requestDeleteCards([resultCardDeleteTarget(card)]);
  };

  return (
    <div
      className={`pop-card pop-card-result relative select-none overflow-hidden ${selected ? "pop-card-selected" : ""}`}
      style={{ width: 280, ...(failed && !selected ? { borderColor: "var(--pop-magenta)" } : null) }}
    >
      <CardHandles />
      <div
        className="pop-header-halftone flex items-center justify-between gap-2 px-2.5 py-1.5 text-[11px] font-black"
        style={{
          background: failed ? "var(--pop-magenta)" : "var(--res-header-bg)",
          color: failed ? "#ffffff" : "var(--res-header-ink)",
          borderBottom: "2.5px solid var(--border-subtle)",
        }}
      >
        <div className="relative z-[1] flex items-center gap-1.5">
          <RatioChip ratio={card.aspectRatio} />
          <span>第 {card.batchIndex} 批</span>
        </div>
        <CardRemoveButton title="删除此结果卡节点（需二次确认，原图保留在历史成片库）" label="移除结果卡节点" onClick={remove} />
      </div>
      <div className="flex flex-col gap-2 p-2.5">
        <div
          className="relative w-full overflow-hidden rounded-lg"
          style={{
            aspectRatio: resultImageBoxRatio(card.aspectRatio),
            border: "2px solid var(--border-subtle)",
            background: "var(--bg-input)",
          }}
        >
          {state === "running" && <RunningOverlay card={card} />}
          {state === "failed" && <FailedOverlay card={card} />}
          {state === "fileRemoved" && <FileRemovedNote />}
          {state === "finished" && <FinishedImage card={card} delivery={delivery} />}
        </div>
        {card.exportWarning && (
          <div className="lc-warning-box break-words rounded-md px-2 py-1.5 text-[10px] font-bold [overflow-wrap:anywhere]">
            {card.exportWarning}
          </div>
        )}
        {state === "finished" && <DeliveryButtons cardId={card.id} delivery={delivery} />}
      </div>
    </div>
  );
});

// Drawn again only when the record or the selection changes, not on every frame of a drag.
function ResultCardComponent({ data, selected }: NodeProps<ResultCardFlowNode>) {
  return <ResultCardBody card={data.card} selected={selected} />;
}

export const ResultCardNode = memo(ResultCardComponent);
