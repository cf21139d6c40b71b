// What the template picker shows for the stored group choice: a group that no longer exists
// counts as "all", and "all" imports into the default group.

import type { CoverTemplateRecord, TemplateGroup } from "../api/types";
import { DEFAULT_TEMPLATE_GROUP_ID } from "../dropZones/nativeFileDrop";
import { DEFAULT_GROUP_FALLBACK_NAME } from "../store/templateLibrarySlice";

export const ALL_TEMPLATE_GROUPS = "all";

export interface TemplatePickerView {
  pickerGroupId: string;
  visibleTemplates: CoverTemplateRecord[];
  targetGroupId: string;
  targetGroupName: string;
}

export function templatePickerView(
  groups: readonly TemplateGroup[],
  templates: CoverTemplateRecord[],
  storedGroupId: string,
): TemplatePickerView {
  const known = storedGroupId === ALL_TEMPLATE_GROUPS || groups.some((group) => group.id === storedGroupId);
  const pickerGroupId = known ? storedGroupId : ALL_TEMPLATE_GROUPS;
  const all = pickerGroupId === ALL_TEMPLATE_GROUPS;
  const targetGroupId = all ? DEFAULT_TEMPLATE_GROUP_ID : pickerGroupId;
  return {
    pickerGroupId,
    visibleTemplates: all ? templates : templates.filter((template) => template.groupId === pickerGroupId),
    targetGroupId,
    targetGroupName: groupNameOf(groups, targetGroupId),
  };
}

export function groupNameOf(groups: readonly TemplateGroup[], groupId: string): string {
  return groups.find((group) => group.id === groupId)?.name ?? DEFAULT_GROUP_FALLBACK_NAME;
}
