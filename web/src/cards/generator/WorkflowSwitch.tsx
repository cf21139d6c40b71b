// One button per workflow of the catalog; the card's own is pressed.

import type { WorkflowRow } from "../../api/types";
import { ChoiceChip } from "../../frame/ChoiceChip";
import { workflowButtonText } from "../cardLabels";

interface WorkflowSwitchProps {
  workflows: readonly WorkflowRow[];
  currentId: string | undefined;
  onSwitch(workflowId: string): void;
}

export function WorkflowSwitch({ workflows, currentId, onSwitch }: WorkflowSwitchProps) {
  return (
    <div className="grid grid-cols-2 gap-2">
      {workflows.map((workflow) => (
        <ChoiceChip
          key={workflow.workflow_id}
          pressed={workflow.workflow_id === currentId}
          className="rounded-lg px-2 py-1.5 text-[11px] font-black"
          idleLook="lc-subtle-btn opacity-60"
          onClick={() => onSwitch(workflow.workflow_id)}
        >
          {workflowButtonText(workflow.workflow_id)}
        </ChoiceChip>
      ))}
    </div>
  );
}
