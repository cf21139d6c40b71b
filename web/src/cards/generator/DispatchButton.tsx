// The call-to-action: every ratio of the card in one batch, with its estimated total.

import { LoaderCircle, Sparkles } from "lucide-react";
import { dispatchButtonText } from "../cardLabels";

interface DispatchButtonProps {
  ratioCount: number;
  totalCredits: number;
  submitting: boolean;
  onDispatch(): void;
}

export function DispatchButton({ ratioCount, totalCredits, submitting, onDispatch }: DispatchButtonProps) {
  return (
    <button
      type="button"
      className="pop-cta flex w-full items-center justify-center gap-1.5 rounded-xl px-3 py-2.5 text-[12px]"
      style={submitting ? { opacity: 0.6 } : undefined}
      disabled={submitting}
      onClick={onDispatch}
    >
      {submitting ? (
        <>
          <LoaderCircle size={15} strokeWidth={2.8} className="animate-spin" aria-hidden />
          正在提交生图任务…
        </>
      ) : (
        <>
          <Sparkles size={15} strokeWidth={2.8} aria-hidden />
          {dispatchButtonText(ratioCount, totalCredits)}
        </>
      )}
    </button>
  );
}
