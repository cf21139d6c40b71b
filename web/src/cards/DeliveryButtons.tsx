// The buttons under a card's image: copy and save-as side by side, and the one that makes the
// image the reference of a new generator card.

import { Copy, Download, GitBranchPlus } from "lucide-react";
import type { DeliveryActions } from "./deliveryActions";

export function CopyAndSaveButtons({ delivery }: { delivery: Pick<DeliveryActions, "copy" | "saveAs"> }) {
  return (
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
  );
}

export function ContinueFromImageButton({ onPromote }: { onPromote(): void }) {
  return (
    <button
      type="button"
      className="lc-cyan-chip flex w-full items-center justify-center gap-1 rounded-lg px-2 py-1.5 text-[11px] font-black"
      onClick={onPromote}
    >
      <GitBranchPlus size={13} strokeWidth={2.6} aria-hidden />
      作为参考图继续生成
    </button>
  );
}
