// The confirmation before cards leave the canvas. It is shown while cards wait for it; the store
// empties that list as the deletion starts, so the dialog closes at once and the deletion and its
// toasts go on in the store.

import { Trash2, TriangleAlert } from "lucide-react";
import { useCallback, useRef, useState } from "react";
import { selectIsTopmostLayer } from "../frame/modalLayers";
import type { DeleteTarget } from "../store/studioState";
import { useStudioStore } from "../store/useStudioStore";
import { deleteDialogHint, deleteDialogTitle } from "./deleteDialogTexts";
import { ModalFrame } from "./ModalFrame";
import { useWindowKeyDown } from "./useWindowKeyDown";

const selectIsTopmost = selectIsTopmostLayer("deleteConfirm");

export function DeleteConfirmDialog() {
  const targets = useStudioStore((state) => state.pendingDeleteTargets);
  const holding = useStudioStore(selectIsTopmost);
  const confirmDeleteCards = useStudioStore((state) => state.confirmDeleteCards);
  const cancelDeleteCards = useStudioStore((state) => state.cancelDeleteCards);
  const [deleting, setDeleting] = useState(false);
  // Read by the key handler, which may see a second Enter before the flag has been drawn.
  const deletingNow = useRef(false);
  const panelRef = useRef<HTMLDivElement>(null);
  const confirmRef = useRef<HTMLButtonElement>(null);
  const shown = targets.length > 0;

  const runDeletion = useCallback(async () => {
    if (deletingNow.current) return;
    deletingNow.current = true;
    setDeleting(true);
    try {
      await confirmDeleteCards();
    } finally {
      deletingNow.current = false;
      setDeleting(false);
    }
  }, [confirmDeleteCards]);

  useWindowKeyDown((event) => {
    if (event.key === "Escape") {
      event.preventDefault();
      if (!event.repeat) cancelDeleteCards();
      return;
    }
    if (event.key !== "Enter") return;
    // A held Enter confirms once, never again for the dialog that its repeats may open next.
    if (event.repeat) {
      event.preventDefault();
      return;
    }
    // Another focused button of the dialog (取消, the close button) answers Enter itself.
    const focused = document.activeElement;
    const otherButton =
      focused instanceof HTMLButtonElement && focused !== confirmRef.current && panelRef.current?.contains(focused);
    if (otherButton) return;
    event.preventDefault();
    void runDeletion();
  }, shown && holding);

  if (!shown) return null;
  return (
    <ModalFrame
      maxWidth={448}
      holding={holding}
      onBackdropClick={() => {
        if (!deletingNow.current) cancelDeleteCards();
      }}
      header={{
        title: deleteDialogTitle(targets),
        icon: <TriangleAlert size={16} strokeWidth={2.75} aria-hidden="true" />,
        background: "var(--pop-magenta)",
        ink: "#ffffff",
        closeLabel: "取消删除",
        onClose: cancelDeleteCards,
        compact: true,
      }}
      panelRef={panelRef}
    >
      <div className="flex flex-col gap-4 text-[12px]" style={{ padding: 20, color: "var(--text-secondary)" }}>
        <DeleteSummary targets={targets} />
        <p className="lc-warning-box rounded-lg px-3 py-2 text-[11px] leading-relaxed">{deleteDialogHint(targets)}</p>
        <div className="flex justify-end gap-2.5">
          <button
            type="button"
            className="pop-btn lc-subtle-btn cursor-pointer rounded-lg px-3.5 py-1.5 text-[12px] disabled:cursor-not-allowed"
            disabled={deleting}
            onClick={cancelDeleteCards}
          >
            取消
          </button>
          <button
            ref={confirmRef}
            type="button"
            className="pop-btn lc-danger-box flex cursor-pointer items-center gap-1.5 rounded-lg px-3.5 py-1.5 text-[12px] disabled:cursor-not-allowed disabled:opacity-60"
            disabled={deleting}
            onClick={() => void runDeletion()}
          >
            <Trash2 size={14} strokeWidth={2.5} aria-hidden="true" />
            {deleting ? "正在删除…" : "确认删除"}
          </button>
        </div>
      </div>
    </ModalFrame>
  );
}

function DeleteSummary({ targets }: { targets: readonly DeleteTarget[] }) {
  const strong = "font-bold text-[var(--text-primary)]";
  if (targets.length === 1) {
    return (
      <p className="leading-relaxed">
        即将从当前无限画布删除 「<strong className={strong}>{targets[0].label}</strong>」。
      </p>
    );
  }
  return (
    <p className="leading-relaxed">
      即将从当前无限画布批量移除已选中的 <strong className={strong}>{targets.length} 张卡片</strong>。
    </p>
  );
}
