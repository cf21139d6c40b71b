// One section of the settings dialog: a heading with its icon, controls at the heading's right,
// and the section's body. Every section after the first begins with a thin line.

import type { ReactNode } from "react";

export interface SettingsSectionProps {
  icon: ReactNode;
  heading: string;
  aside?: ReactNode;
  first?: boolean;
  children?: ReactNode;
}

export function SettingsSection({ icon, heading, aside, first = false, children }: SettingsSectionProps) {
  return (
    <section
      aria-label={heading}
      className={`flex flex-col gap-3 ${first ? "" : "border-t pt-4"}`}
      style={first ? undefined : { borderColor: "var(--border-subtle)" }}
    >
      <div className="flex items-center justify-between gap-3">
        <h3 className="flex min-w-0 items-center gap-2 text-[12px] font-black">
          {icon}
          <span className="min-w-0">{heading}</span>
        </h3>
        {aside}
      </div>
      {children}
    </section>
  );
}
