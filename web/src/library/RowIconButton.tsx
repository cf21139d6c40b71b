// The small icon buttons at the right of a library row or tile: edit (pencil), remove (bin) and
// the like. `keepClickFromRow` is for rows that react to a click themselves (opening a project,
// for one): the button's click then goes no further.

import type { LucideIcon } from "lucide-react";
import type { MouseEvent } from "react";

const kToneClasses = {
  edit: "hover:text-amber-400",
  remove: "text-rose-400",
  favour: "text-amber-400",
} as const;

interface RowIconButtonProps {
  icon: LucideIcon;
  tone: keyof typeof kToneClasses;
  title: string;
  label: string;
  onClick(): void;
  iconSize?: number;
  // A tighter padding for tiles and small rows.
  tight?: boolean;
  keepClickFromRow?: boolean;
}

export function RowIconButton(props: RowIconButtonProps) {
  const { icon: Icon, tone, title, label, iconSize = 13, tight = false, keepClickFromRow = false } = props;
  const click = (event: MouseEvent) => {
    if (keepClickFromRow) event.stopPropagation();
    props.onClick();
  };
  return (
    <button
      type="button"
      className={`shrink-0 rounded ${tight ? "p-0.5" : "p-1"} ${kToneClasses[tone]}`}
      title={title}
      aria-label={label}
      onClick={click}
    >
      <Icon size={iconSize} aria-hidden="true" />
    </button>
  );
}
