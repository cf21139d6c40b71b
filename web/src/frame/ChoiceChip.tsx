// One chip of a row of choices (workflows, resolutions, template groups, ratio filters): pressed,
// it takes the amber chip look; otherwise the subtle one, dimmed unless `idleLook` says otherwise.

import type { ReactNode } from "react";

interface ChoiceChipProps {
  pressed: boolean;
  // Layout, size and type of the chip, whatever its state.
  className: string;
  idleLook?: string;
  onClick(): void;
  children: ReactNode;
}

export function ChoiceChip({ pressed, className, idleLook = "lc-subtle-btn opacity-80", onClick, children }: ChoiceChipProps) {
  return (
    <button
      type="button"
      aria-pressed={pressed}
      className={`${className} ${pressed ? "lc-amber-chip" : idleLook}`}
      onClick={onClick}
    >
      {children}
    </button>
  );
}
