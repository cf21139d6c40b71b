// One cover of the history gallery with its delivery actions and its permanent deletion.

import { Copy, Download, Trash2 } from "lucide-react";
import { memo, type DragEvent, type ReactNode } from "react";
import { commandClient } from "../api/commandClient";
import { normalizeError } from "../api/errors";
import { resolveImageSource } from "../api/imageSource";
import type { HistoryCover } from "../api/types";
import { suggestedExportName } from "../cards/exportName";
import { ConfirmDeleteBox } from "../library/ConfirmDeleteBox";
import { useStudioStore } from "../store/useStudioStore";

interface HistoryEntryProps {
  cover: HistoryCover;
  confirming: boolean;
  onConfirmDelete(coverId: string | null): void;
}

function showError(error: unknown): void {
  useStudioStore.getState().pushToast("error", normalizeError(error).message);
}

async function copyCover(cover: HistoryCover) {
  try {
    await commandClient.copyCoverToClipboard(cover.localFilePath);
    useStudioStore.getState().pushToast("success", "已复制高清封面到剪贴板");
  } catch (error) {
    showError(error);
  }
}

async function saveCover(cover: HistoryCover) {
  try {
    const name = suggestedExportName({
      title: cover.titleSnapshot,
      aspectRatio: cover.aspectRatio,
      createdAt: cover.createdAt,
      source: cover.localFilePath,
    });
    const savedPath = await commandClient.saveCoverAs(cover.localFilePath, name);
    // A cancelled dialog says nothing.
    if (savedPath) useStudioStore.getState().pushToast("success", `封面已导出至：${savedPath}`);
  } catch (error) {
    showError(error);
  }
}

// Inside the desktop studio the file itself is dragged out by the operating system; a browser
// keeps its own image drag.
function dragCoverOut(event: DragEvent<HTMLImageElement>, cover: HistoryCover) {
  if (!commandClient.isDesktop()) return;
  event.preventDefault();
  commandClient.startNativeDrag(cover.localFilePath).catch(showError);
}

const kEntryLook = {
  borderColor: "var(--border-subtle)",
  background: "var(--bg-surface-elevated)",
  boxShadow: "3px 3px 0px var(--ink-border)",
};

export const HistoryEntry = memo(function HistoryEntry({ cover, confirming, onConfirmDelete }: HistoryEntryProps) {
  const address = resolveImageSource(cover.localFilePath);
  return (
    <li className="flex flex-col gap-2 rounded-lg border-2 p-2" style={kEntryLook}>
      <div
        className="relative w-full overflow-hidden rounded-md border-2 bg-black/40"
        style={{ aspectRatio: boxRatio(cover.aspectRatio), maxHeight: 176, borderColor: "var(--border-subtle)" }}
      >
        <img
          src={address}
          alt={cover.titleSnapshot}
          className="h-full w-full cursor-pointer object-cover"
          draggable
          onClick={() => useStudioStore.getState().setLightboxImageSrc(address)}
          onDragStart={(event) => dragCoverOut(event, cover)}
        />
        <span className="pop-sticker absolute top-1.5 left-1.5 rounded px-1 text-[9px]">
          {`${cover.aspectRatio} · ${cover.qualityTier}`}
        </span>
      </div>
      {confirming ? (
        <ConfirmDeleteBox
          question={`确认从历史库永久删除「${cover.titleSnapshot}」及本地原图文件？`}
          confirmText="确认彻底删除"
          onClose={() => onConfirmDelete(null)}
          onConfirm={() => void useStudioStore.getState().permanentlyDeleteHistoryCover(cover.id)}
        />
      ) : (
        <div className="flex items-center gap-1.5">
          <div className="min-w-0 flex-1">
            <p className="truncate text-[12px] font-bold">{cover.titleSnapshot}</p>
            <p className="truncate text-[10px] opacity-55">{cover.projectNameSnapshot}</p>
          </div>
          <IconButton label="复制高清图到剪贴板" className="text-amber-400" onClick={() => void copyCover(cover)}>
            <Copy size={13} aria-hidden="true" />
          </IconButton>
          <IconButton label="另存到本地" className="text-emerald-400" onClick={() => void saveCover(cover)}>
            <Download size={13} aria-hidden="true" />
          </IconButton>
          <IconButton
            label="删除历史记录"
            tooltip="从历史库及本机磁盘彻底删除"
            className="text-rose-400"
            onClick={() => onConfirmDelete(cover.id)}
          >
            <Trash2 size={13} aria-hidden="true" />
          </IconButton>
        </div>
      )}
      {cover.exportWarning && (
        <p className="lc-warning-box truncate rounded px-1.5 py-0.5 text-[10px]" title={cover.exportWarning}>
          {`导出提示：${cover.exportWarning}`}
        </p>
      )}
    </li>
  );
});

interface IconButtonProps {
  label: string;
  tooltip?: string;
  className: string;
  onClick(): void;
  children: ReactNode;
}

function IconButton({ label, tooltip, className, onClick, children }: IconButtonProps) {
  return (
    <button
      type="button"
      className={`shrink-0 rounded p-1 ${className}`}
      title={tooltip ?? label}
      aria-label={label}
      onClick={onClick}
    >
      {children}
    </button>
  );
}

// The image box keeps the cover's proportions, up to its height limit; unknown ratios draw 3 : 4.
function boxRatio(aspectRatio: string): string {
  const match = /^(\d+):(\d+)$/u.exec(aspectRatio);
  return match ? `${match[1]} / ${match[2]}` : "3 / 4";
}
