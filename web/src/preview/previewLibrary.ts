// The template library: groups and templates, seeded once from the built-in list. A built-in
// template the user deleted is remembered, so a later seeding leaves it out.

import type { CoverTemplateRecord, TemplateGroup, TemplateLibrarySnapshot } from "../api/types";
import { DEFAULT_GROUP_ID, DEMO_TIME, PERSONA_WORKFLOW_ID, type PreviewWorkspace } from "./demoWorkspace";
import type { BuiltinTemplateRow } from "./previewBackendApi";
import type { PreviewClock } from "./previewClock";
import { refuse } from "./previewRefusal";
import { trimAndCut } from "./previewText";

const kGroupNameLength = 24;
const kTemplateTitleLength = 40;

export function librarySnapshot(workspace: PreviewWorkspace): TemplateLibrarySnapshot {
  const countOf = (groupId: string) =>
    workspace.templates.filter((template) => template.groupId === groupId).length;
  return {
    groups: workspace.templateGroups.map((group) => ({ ...group, templateCount: countOf(group.id) })),
    templates: workspace.templates,
  };
}

export function seedBuiltinTemplatesIfEmpty(workspace: PreviewWorkspace, rows: BuiltinTemplateRow[]): void {
  if (workspace.templatesSeeded) return;
  workspace.templatesSeeded = true;
  // Earlier rows are newer, so the list sorted by time keeps the file's order.
  workspace.templates = rows
    .map((row, position) => builtinTemplate(row, DEMO_TIME + rows.length - position))
    .filter((template) => !workspace.deletedBuiltinTemplateIds.has(template.id));
}

function builtinTemplate(row: BuiltinTemplateRow, time: number): CoverTemplateRecord {
  return {
    id: row.template_id,
    groupId: DEFAULT_GROUP_ID,
    title: row.title,
    nativeAspectRatio: row.native_aspect_ratio,
    localAssetPath: row.local_asset_path,
    recommendedWorkflowId: row.recommended_workflow_id,
    exampleMainTitle: row.example_main_title ?? "",
    exampleSubTitle: row.example_sub_title ?? "",
    defaultPopFx: row.default_pop_fx ?? "keep_original",
    isBuiltin: true,
    createdAt: time,
    updatedAt: time,
  };
}

export function createTemplateGroup(
  workspace: PreviewWorkspace,
  clock: PreviewClock,
  rawName: string,
): TemplateLibrarySnapshot {
  const name = trimAndCut(rawName, kGroupNameLength);
  if (!name) refuse("VALIDATION_ERROR", "请输入分组名称");
  const folded = name.toLowerCase();
  if (workspace.templateGroups.some((group) => group.name.toLowerCase() === folded)) {
    refuse("VALIDATION_ERROR", `已存在同名分组「${name}」`);
  }
  const group: TemplateGroup = {
    id: `grp_${clock.nowMillis()}_${clock.randomChars(3)}`,
    name,
    sortOrder: workspace.templateGroups.length,
    isDefault: false,
    templateCount: 0,
    createdAt: clock.nowSeconds(),
  };
  workspace.templateGroups.push(group);
  return librarySnapshot(workspace);
}

// Unlike the desktop studio, a name another group already has is accepted.
export function renameTemplateGroup(
  workspace: PreviewWorkspace,
  groupId: string,
  rawName: string,
): TemplateLibrarySnapshot {
  const name = trimAndCut(rawName, kGroupNameLength);
  if (!name) refuse("VALIDATION_ERROR", "分组名称不能为空");
  const group =
    workspace.templateGroups.find((candidate) => candidate.id === groupId) ??
    refuse("NOT_FOUND", "未找到目标模板分组");
  group.name = name;
  return librarySnapshot(workspace);
}

export function deleteTemplateGroup(
  workspace: PreviewWorkspace,
  groupId: string,
  deleteTemplates: boolean,
): TemplateLibrarySnapshot {
  if (groupId === DEFAULT_GROUP_ID) refuse("VALIDATION_ERROR", "默认分组不可删除");
  if (deleteTemplates) {
    for (const template of workspace.templates) {
      if (template.groupId === groupId && template.isBuiltin) workspace.deletedBuiltinTemplateIds.add(template.id);
    }
    workspace.templates = workspace.templates.filter((template) => template.groupId !== groupId);
  } else {
    for (const template of workspace.templates) {
      if (template.groupId === groupId) template.groupId = DEFAULT_GROUP_ID;
    }
  }
  workspace.templateGroups = workspace.templateGroups.filter((group) => group.id !== groupId);
  return librarySnapshot(workspace);
}

export function addCustomTemplate(
  workspace: PreviewWorkspace,
  clock: PreviewClock,
  groupId: string,
  title: string,
  localAssetPath: string,
  nativeAspectRatio = "3:4",
): TemplateLibrarySnapshot {
  const now = clock.nowSeconds();
  const groupExists = workspace.templateGroups.some((group) => group.id === groupId);
  workspace.templates.unshift({
    id: `tpl_custom_${clock.nowMillis()}_${clock.randomChars(4)}`,
    groupId: groupExists ? groupId : DEFAULT_GROUP_ID,
    title: title.trim() || "自定义封面模板",
    nativeAspectRatio,
    localAssetPath,
    recommendedWorkflowId: PERSONA_WORKFLOW_ID,
    exampleMainTitle: "",
    exampleSubTitle: "",
    defaultPopFx: "keep_original",
    isBuiltin: false,
    createdAt: now,
    updatedAt: now,
  });
  return librarySnapshot(workspace);
}

export function renameTemplateItem(
  workspace: PreviewWorkspace,
  templateId: string,
  rawTitle: string,
): TemplateLibrarySnapshot {
  const title = trimAndCut(rawTitle, kTemplateTitleLength);
  if (!title) refuse("VALIDATION_ERROR", "模板名称不能为空");
  requireTemplate(workspace, templateId, "未找到目标模板").title = title;
  return librarySnapshot(workspace);
}

// The target group is taken as given.
export function moveTemplateItem(
  workspace: PreviewWorkspace,
  templateId: string,
  targetGroupId: string,
): TemplateLibrarySnapshot {
  requireTemplate(workspace, templateId, "未找到待移动的模板").groupId = targetGroupId;
  return librarySnapshot(workspace);
}

export function deleteTemplateItem(workspace: PreviewWorkspace, templateId: string): TemplateLibrarySnapshot {
  const template = requireTemplate(workspace, templateId, "未找到待删除的模板");
  if (template.isBuiltin) workspace.deletedBuiltinTemplateIds.add(template.id);
  workspace.templates = workspace.templates.filter((candidate) => candidate !== template);
  return librarySnapshot(workspace);
}

function requireTemplate(workspace: PreviewWorkspace, templateId: string, missingMessage: string): CoverTemplateRecord {
  return workspace.templates.find((template) => template.id === templateId) ?? refuse("NOT_FOUND", missingMessage);
}
