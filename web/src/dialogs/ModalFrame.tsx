// The common frame of the page's dialogs: a full-window dimmed and blurred backdrop that is the
// dialog element itself, a centred panel, and the panel's header band with the title and a close
// button drawn above the band's halftone dots. The frame moves the focus in and keeps it there
// while its layer is the topmost one.

import { X } from "lucide-react";
import {
  useId,
  useRef,
  type CSSProperties,
  type HTMLAttributes,
  type ReactNode,
  type Ref,
  type RefObject,
} from "react";
import { useFocusTrap } from "./useFocusTrap";

export interface ModalHeaderBand {
  title: string;
  icon?: ReactNode;
  background: string;
  ink: string;
  closeLabel: string;
  onClose(): void;
  // The delete dialog's band is a little tighter: 20 × 14 px, and a 4 px close button.
  compact?: boolean;
  // Controls beside the close button.
  actions?: ReactNode;
}

export interface ModalFrameProps {
  header: ModalHeaderBand;
  // Widest panel, in px: 448 (delete), 512 (API key, settings) or 768 (template picker).
  maxWidth: number;
  // Free space around the panel, in px: 16, or 24 for the template picker.
  margin?: number;
  // True while this layer is the topmost one: it then answers keys and holds the focus.
  holding: boolean;
  // A click that starts and ends on the backdrop, outside the panel.
  onBackdropClick?(): void;
  initialFocus?: RefObject<HTMLElement | null>;
  panelRef?: Ref<HTMLDivElement>;
  panelClassName?: string;
  panelStyle?: CSSProperties;
  // Extra attributes of the panel: the template picker's drop zone and its drag handlers.
  panelProps?: HTMLAttributes<HTMLDivElement> & Record<`data-${string}`, string>;
  children: ReactNode;
}

const BAND_BORDER = "2.5px solid var(--border-subtle)";

export function ModalFrame(props: ModalFrameProps) {
  const { header, maxWidth, margin = 16, holding, onBackdropClick, initialFocus } = props;
  const titleId = useId();
  const dialogRef = useRef<HTMLDivElement>(null);
  // Where the pointer went down: a press inside the panel that is let go over the backdrop (a text
  // selection drawn outwards) is no backdrop click.
  const pressedOnBackdrop = useRef(false);
  useFocusTrap(dialogRef, holding, { initialFocus });

  return (
    <div
      ref={dialogRef}
      role="dialog"
      aria-modal="true"
      aria-labelledby={titleId}
      tabIndex={-1}
      className="fixed inset-0 z-50 flex items-center justify-center outline-none"
      style={{
        padding: margin,
        background: "rgba(0, 0, 0, 0.7)",
        backdropFilter: "blur(8px)",
        WebkitBackdropFilter: "blur(8px)",
      }}
      onMouseDown={(event) => {
        pressedOnBackdrop.current = event.target === event.currentTarget;
      }}
      onClick={(event) => {
        const onBackdrop = event.target === event.currentTarget && pressedOnBackdrop.current;
        pressedOnBackdrop.current = false;
        if (onBackdrop) onBackdropClick?.();
      }}
    >
      <div
        {...props.panelProps}
        ref={props.panelRef}
        className={`pop-modal w-full overflow-hidden ${props.panelClassName ?? ""}`}
        style={{ maxWidth, ...props.panelStyle }}
      >
        <HeaderBand band={header} titleId={titleId} />
        {props.children}
      </div>
    </div>
  );
}

function HeaderBand({ band, titleId }: { band: ModalHeaderBand; titleId: string }) {
  const padding = band.compact ? "14px 20px" : "16px 24px";
  return (
    <div
      className="pop-header-halftone flex shrink-0 items-center justify-between gap-3"
      style={{ padding, background: band.background, color: band.ink, borderBottom: BAND_BORDER }}
    >
      <h2 id={titleId} className="relative z-[1] flex min-w-0 items-center gap-2 text-[14px] font-black">
        {band.icon}
        <span className="min-w-0">{band.title}</span>
      </h2>
      <div className="relative z-[1] flex shrink-0 items-center gap-2">
        {band.actions}
        <button
          type="button"
          aria-label={band.closeLabel}
          onClick={band.onClose}
          className="cursor-pointer rounded-lg border-2 border-transparent hover:border-current"
          style={{ padding: band.compact ? 4 : 6, color: "inherit" }}
        >
          <X size={16} strokeWidth={2.75} aria-hidden="true" />
        </button>
      </div>
    </div>
  );
}
