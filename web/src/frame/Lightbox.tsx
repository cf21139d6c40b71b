// A cover at full size over everything but the toasts. Any click inside closes it, and so does
// Escape while it holds the focus, which it takes when it opens.

import { X } from "lucide-react";
import { useRef } from "react";
import { useFocusTrap } from "../dialogs/useFocusTrap";
import { useStudioStore } from "../store/useStudioStore";
import { selectIsTopmostLayer } from "./modalLayers";

const selectIsTopmost = selectIsTopmostLayer("lightbox");

export function Lightbox() {
  const src = useStudioStore((state) => state.lightboxImageSrc);
  if (src === null) return null;
  return <LightboxView src={src} />;
}

function LightboxView({ src }: { src: string }) {
  const holding = useStudioStore(selectIsTopmost);
  const setLightboxImageSrc = useStudioStore((state) => state.setLightboxImageSrc);
  const ref = useRef<HTMLDivElement>(null);
  useFocusTrap(ref, holding);
  const close = () => setLightboxImageSrc(null);

  return (
    <div
      ref={ref}
      role="dialog"
      aria-modal="true"
      aria-label="高清封面大图预览"
      tabIndex={-1}
      className="fixed inset-0 z-50 flex cursor-zoom-out items-center justify-center p-8 outline-none"
      style={{ background: "rgba(0, 0, 0, 0.85)", backdropFilter: "blur(8px)", WebkitBackdropFilter: "blur(8px)" }}
      onClick={close}
      onKeyDown={(event) => {
        if (event.key !== "Escape") return;
        // The Escape ends here: the dialog beneath and the canvas never see it.
        event.preventDefault();
        event.stopPropagation();
        close();
      }}
    >
      <img
        src={src}
        alt="高清封面大图"
        draggable={false}
        className="max-h-full max-w-full rounded-xl object-contain"
        style={{ border: "3px solid #111111", boxShadow: "10px 10px 0px #FFD600" }}
      />
      <button
        type="button"
        aria-label="关闭大图预览"
        className="pop-btn absolute cursor-pointer rounded-lg p-2"
        style={{ top: 20, right: 20, background: "#FFD600", color: "#111111" }}
        onClick={close}
      >
        <X size={20} strokeWidth={2.75} aria-hidden="true" />
      </button>
    </div>
  );
}
