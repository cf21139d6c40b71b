// A section's numbered heading with its hint on the right.

import type { ReactNode } from "react";

export function SectionHeading({ title, hint }: { title: string; hint?: ReactNode }) {
  return (
    <div className="mb-1.5 flex items-center justify-between gap-2">
      <h3 className="text-[11px] font-black" style={{ color: "var(--text-primary)" }}>
        {title}
      </h3>
      {typeof hint === "string" ? (
        <span className="truncate text-[10px] font-bold" style={{ color: "var(--text-muted)" }}>
          {hint}
        </span>
      ) : (
        hint
      )}
    </div>
  );
}
