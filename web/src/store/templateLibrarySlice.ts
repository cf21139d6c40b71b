// The template library: groups and templates. Every action waits for the backend and then shows
// the whole library the backend returns; nothing changes on the page before that.

import { withoutExtension } from "../api/fileReading";
import type { TemplateGroup, TemplateLibrarySnapshot } from "../api/types";
import { trimUnicodeWhitespace } from "../rules/unicodeWhitespace";
import { showFailure, type StoreContext } from "./storeContext";

export const DEFAULT_GROUP_FALLBACK_NAME = "默认分组";
export const MOVE_TARGET_FALLBACK_NAME = "目标分组";

export interface TemplateLibraryActions {
  // The id of the group the backend created, or null.
  createTemplateGroup(name: string): Promise<string | null>;
  renameTemplateGroup(groupId: string, name: string): Promise<boolean>;
  deleteTemplateGroup(groupId: string, deleteTemplates: boolean): Promise<boolean>;
  // Opens the file dialog; false when it was cancelled.
  uploadTemplatesToGroup(groupId: string): Promise<boolean>;
  importTemplateFromFile(groupId: string, file: File): Promise<boolean>;
  importDroppedTemplatesFromPaths(groupId: string, paths: readonly string[]): Promise<boolean>;
  importDroppedTemplatesFromFiles(groupId: string, files: readonly File[]): Promise<boolean>;
  renameTemplateItem(templateId: string, title: string): Promise<boolean>;
  moveTemplateItem(templateId: string, targetGroupId: string): Promise<boolean>;
  deleteTemplateItem(templateId: string): Promise<boolean>;
}

function groupName(groups: readonly TemplateGroup[], groupId: string, fallback: string): string {
  return groups.find((group) => group.id === groupId)?.name ?? fallback;
}

export function createTemplateLibrarySlice(ctx: StoreContext): TemplateLibraryActions {
  const { client, set, get } = ctx;

  function showLibrary(library: TemplateLibrarySnapshot): void {
    set({ templateGroups: library.groups, templates: library.templates });
  }

  // Imports report how much the template list grew, and never less than one.
  function importedCount(countBefore: number, library: TemplateLibrarySnapshot): number {
    return Math.max(1, library.templates.length - countBefore);
  }

  // Runs one library command; on success shows its library and returns true.
  async function change(
    request: () => Promise<TemplateLibrarySnapshot>,
    announce?: (library: TemplateLibrarySnapshot) => void,
  ): Promise<boolean> {
    try {
      const library = await request();
      showLibrary(library);
      announce?.(library);
      return true;
    } catch (error) {
      showFailure(ctx, error);
      return false;
    }
  }

  return {
    async createTemplateGroup(name) {
      const known = new Set(get().templateGroups.map((group) => group.id));
      try {
        const library = await client.createTemplateGroup(name);
        showLibrary(library);
        const created = library.groups.find((group) => !known.has(group.id));
        get().pushToast("success", `已新建模板分组「${created?.name ?? trimUnicodeWhitespace(name)}」`);
        return created?.id ?? null;
      } catch (error) {
        showFailure(ctx, error);
        return null;
      }
    },
    renameTemplateGroup(groupId, name) {
      return change(() => client.renameTemplateGroup(groupId, name));
    },
    deleteTemplateGroup(groupId, deleteTemplates) {
      return change(
        () => client.deleteTemplateGroup(groupId, deleteTemplates),
        () =>
          get().pushToast(
            "info",
            deleteTemplates ? "已删除分组及其组内模板" : "已删除分组，组内模板已自动移回默认分组",
          ),
      );
    },
    async uploadTemplatesToGroup(groupId) {
      const countBefore = get().templates.length;
      try {
        const library = await client.pickAndImportTemplates(groupId);
        // A cancelled dialog is no failure: nothing changes and nothing is said.
        if (library === null) return false;
        showLibrary(library);
        get().pushToast("success", `成功导入 ${importedCount(countBefore, library)} 张自定义封面模板`);
        return true;
      } catch (error) {
        showFailure(ctx, error);
        return false;
      }
    },
    importTemplateFromFile(groupId, file) {
      return change(
        () => client.importCustomTemplateFile(groupId, file),
        () => get().pushToast("success", `已上传自定义模板「${withoutExtension(file.name)}」`),
      );
    },
    async importDroppedTemplatesFromPaths(groupId, paths) {
      if (paths.length === 0) return false;
      const countBefore = get().templates.length;
      return change(
        () => client.importDroppedTemplatesFromPaths(groupId, [...paths]),
        (library) => {
          const group = groupName(library.groups, groupId, DEFAULT_GROUP_FALLBACK_NAME);
          get().pushToast("success", `已拖入并保存 ${importedCount(countBefore, library)} 张封面模板到「${group}」`);
        },
      );
    },
    async importDroppedTemplatesFromFiles(groupId, files) {
      if (files.length === 0) return false;
      // One file after another; a refused file shows its own error and the next one follows.
      const saved: File[] = [];
      let lastLibrary: TemplateLibrarySnapshot | null = null;
      for (const file of files) {
        try {
          lastLibrary = await client.importCustomTemplateFile(groupId, file);
          saved.push(file);
        } catch (error) {
          showFailure(ctx, error);
        }
      }
      if (lastLibrary === null) return false;
      showLibrary(lastLibrary);
      const group = groupName(get().templateGroups, groupId, DEFAULT_GROUP_FALLBACK_NAME);
      get().pushToast(
        "success",
        saved.length === 1
          ? `已保存模板「${withoutExtension(saved[0].name)}」到「${group}」`
          : `已拖入并保存 ${saved.length} 张封面模板到「${group}」`,
      );
      return true;
    },
    renameTemplateItem(templateId, title) {
      return change(() => client.renameTemplateItem(templateId, title));
    },
    moveTemplateItem(templateId, targetGroupId) {
      return change(
        () => client.moveTemplateItem(templateId, targetGroupId),
        (library) =>
          get().pushToast(
            "success",
            `已移动模板至「${groupName(library.groups, targetGroupId, MOVE_TARGET_FALLBACK_NAME)}」`,
          ),
      );
    },
    deleteTemplateItem(templateId) {
      return change(
        () => client.deleteTemplateItem(templateId),
        () => get().pushToast("info", "已从模板库移除该封面模板"),
      );
    },
  };
}
