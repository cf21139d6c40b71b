// What the templates drawer shows for the selected group: a selection that names no group any
// more falls back to the first group, or to every group when none is left.

import type { CoverTemplateRecord, TemplateGroup } from "../api/types";
import { DEFAULT_TEMPLATE_GROUP_ID } from "../dropZones/nativeFileDrop";
import { DEFAULT_GROUP_FALLBACK_NAME } from "../store/templateLibrarySlice";

export const ALL_TEMPLATE_GROUPS = "all";

export function shownTemplateGroupId(selectedId: string, groups: readonly TemplateGroup[]): string {
  if (selectedId === ALL_TEMPLATE_GROUPS || groups.some((group) => group.id === selectedId)) return selectedId;
  return groups[0]?.id ?? ALL_TEMPLATE_GROUPS;
}

export function currentTemplateGroup(shownId: string, groups: readonly TemplateGroup[]): TemplateGroup | null {
  if (shownId === ALL_TEMPLATE_GROUPS) return null;
  return groups.find((group) => group.id === shownId) ?? null;
}

export function visibleTemplates(
  shownId: string,
  templates: readonly CoverTemplateRecord[],
): readonly CoverTemplateRecord[] {
  if (shownId === ALL_TEMPLATE_GROUPS) return templates;
  return templates.filter((template) => template.groupId === shownId);
}

// Where uploads and drops go: the shown group, or the default group while every group is shown.
export function templateTargetGroupId(shownId: string): string {
  return shownId === ALL_TEMPLATE_GROUPS ? DEFAULT_TEMPLATE_GROUP_ID : shownId;
}

export function templateGroupName(groupId: string, groups: readonly TemplateGroup[]): string {
  return groups.find((group) => group.id === groupId)?.name ?? DEFAULT_GROUP_FALLBACK_NAME;
}

// The target group of the drawer as the store holds it now.
export function templateTargetOf(state: {
  selectedTemplateGroupId: string;
  templateGroups: readonly TemplateGroup[];
}): { id: string; name: string } {
  const id = templateTargetGroupId(shownTemplateGroupId(state.selectedTemplateGroupId, state.templateGroups));
  return { id, name: templateGroupName(id, state.templateGroups) };
}
