// The group chips of the templates drawer: every template, then each group with its count.

import type { TemplateGroup } from "../api/types";
import { ChoiceChip } from "../frame/ChoiceChip";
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
      {chips.map((chip) => (
        <ChoiceChip
          key={chip.id}
          pressed={chip.id === shownId}
          className="rounded-md px-2 py-1 text-[10px] font-black"
          onClick={() => onChoose(chip.id)}
        >
          {chip.text}
        </ChoiceChip>
      ))}
    </div>
  );
}
