// The head of every drawer: its title, a subtitle or counter, the close button, and the rows the
// drawer adds below them.

import { PanelLeftClose } from "lucide-react";
import type { ReactNode } from "react";
import { useStudioStore } from "../store/useStudioStore";

interface DrawerHeaderProps {
  title: string;
  subtitle?: ReactNode;
  closeTooltip: string;
  closeLabel?: string;
  children?: ReactNode;
}

export function DrawerHeader({ title, subtitle, closeTooltip, closeLabel, children }: DrawerHeaderProps) {
  const setDrawerOpen = useStudioStore((state) => state.setDrawerOpen);
  return (
    <div className="flex shrink-0 flex-col gap-2.5 p-3.5" style={{ borderBottom: "1px solid var(--border-subtle)" }}>
      <div className="flex items-start justify-between gap-2">
        <div className="min-w-0">
          <h2 className="text-[12px] font-bold">{title}</h2>
          {subtitle != null && <p className="text-[10px] opacity-60">{subtitle}</p>}
        </div>
        <button
          type="button"
          className="pop-btn lc-cyan-chip shrink-0"
          style={{ padding: 6, borderRadius: 6 }}
          title={closeTooltip}
          aria-label={closeLabel ?? closeTooltip}
          onClick={() => setDrawerOpen(false)}
        >
          <PanelLeftClose size={14} />
        </button>
      </div>
      {children}
    </div>
  );
}

// The drawer's own list under its header: it takes the remaining height and scrolls.
export function DrawerScrollArea({ children, className = "" }: { children: ReactNode; className?: string }) {
  return <div className={`min-h-0 flex-1 overflow-y-auto ${className}`}>{children}</div>;
}
