// The group chips of the templates drawer: every template, then each group with its count.

import type { TemplateGroup } from "../api/types";
import { ALL_TEMPLATE_GROUPS } from "./templateGroupView";

interface TemplateGroupChipsProps {
  groups: readonly TemplateGroup[];
  templateCount: number;
  shownId: string;
  onChoose(groupId: string): void;
}

export function TemplateGroupChips({ groups, templateCount, shownId, onChoose }: TemplateGroupChipsProps) {
  const chips = [
    { id: ALL_TEMPLATE_GROUPS, text: `全部 (${templateCount})` },
    ...groups.map((group) => ({ id: group.id, text: `${group.name} (${group.templateCount})` })),
  ];
  return (
    <div className="flex flex-wrap gap-1.5">
      {chips.map((chip) => {
        const pressed = chip.id === shownId;
        return (
          <button
            key={chip.id}
            type="button"
            aria-pressed={pressed}
            className={`rounded-md px-2 py-1 text-[10px] font-black ${pressed ? "lc-amber-chip" : "lc-subtle-btn opacity-80"}`}
            onClick={() => onChoose(chip.id)}
          >
            {chip.text}
          </button>
        );
      })}
    </div>
  );
}
