// The red box a row turns into while its deletion waits for a yes: the question, then cancel and
// confirm side by side. Confirming closes the box before the deletion starts.

interface ConfirmDeleteBoxProps {
  question: string;
  confirmText: string;
  onClose(): void;
  onConfirm(): void;
  // The smaller box of a template tile.
  compact?: boolean;
}

export function ConfirmDeleteBox({ question, confirmText, onClose, onConfirm, compact = false }: ConfirmDeleteBoxProps) {
  const box = compact ? "gap-1 rounded p-1.5 text-[10px] whitespace-nowrap" : "gap-1.5 rounded-md p-2 text-[11px]";
  const button = compact ? "flex-1 rounded px-1 py-0.5 font-black" : "flex-1 rounded-md py-1 font-black";
  return (
    <div className={`lc-danger-box flex flex-col ${box}`}>
      <p className="font-semibold">{question}</p>
      <div className={`flex ${compact ? "gap-1" : "gap-1.5"}`}>
        <button type="button" className={`lc-subtle-btn ${button}`} onClick={onClose}>
          取消
        </button>
        <button
          type="button"
          className={`bg-rose-500 text-white ${button}`}
          onClick={() => {
            onClose();
            onConfirm();
          }}
        >
          {confirmText}
        </button>
      </div>
    </div>
  );
}
