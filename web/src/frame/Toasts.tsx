// The toast stack at the top right, oldest first, exactly the store's list. The column lets the
// pointer through to what lies beneath; a toast takes it, and a click dismisses it.

import type { CSSProperties } from "react";
import type { ToastKind } from "../store/studioState";
import { useStudioStore } from "../store/useStudioStore";

const TOAST_LOOKS: Record<ToastKind, CSSProperties> = {
  error: { background: "#FF2E63", color: "#ffffff", boxShadow: "5px 5px 0px #111111" },
  success: { background: "#00E676", color: "#111111", boxShadow: "5px 5px 0px #FF2E63" },
  info: { background: "#FFD600", color: "#111111", boxShadow: "5px 5px 0px #FF2E63" },
};

function toastLook(kind: string): CSSProperties {
  return TOAST_LOOKS[kind as ToastKind] ?? TOAST_LOOKS.info;
}

export function Toasts() {
  const toasts = useStudioStore((state) => state.toasts);
  const maximized = useStudioStore((state) => state.canvasMaximized);
  const dismissToast = useStudioStore((state) => state.dismissToast);
  return (
    <div
      className="pointer-events-none fixed z-50 flex flex-col items-end gap-2.5"
      style={{ top: maximized ? 16 : 64, right: 20 }}
    >
      {toasts.map((toast) => (
        <div
          key={toast.id}
          role="status"
          className="pointer-events-auto max-w-[380px] -rotate-[0.8deg] cursor-pointer rounded-lg px-4 py-2.5 text-[12px] font-black break-words transition-transform hover:rotate-0"
          style={{ border: "2.5px solid #111111", ...toastLook(toast.kind) }}
          onClick={() => dismissToast(toast.id)}
        >
          {toast.text}
        </div>
      ))}
    </div>
  );
}
