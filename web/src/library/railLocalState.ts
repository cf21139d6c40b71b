// What the rail and its drawers remember while the rail is mounted (also while it is collapsed
// or another drawer is open): form texts, filters and which item is being renamed, edited or
// confirmed. It starts afresh whenever the rail is mounted again.

import { useCallback, useRef, useState, type RefObject } from "react";

export interface TemplatesDrawerUi {
  newGroupFormShown: boolean;
  newGroupText: string;
  renamingGroupId: string | null;
  groupRenameText: string;
  confirmingGroupDeleteId: string | null;
  renamingTemplateId: string | null;
  templateRenameText: string;
  confirmingTemplateDeleteId: string | null;
}

export interface LogosDrawerUi {
  newName: string;
  newKeywords: string;
  search: string;
  editingLogoId: string | null;
  editName: string;
  editKeywords: string;
  confirmingDeleteId: string | null;
}

export interface ProjectsDrawerUi {
  newProjectName: string;
  renamingProjectId: string | null;
  projectRenameText: string;
}

export interface HistoryDrawerUi {
  search: string;
  projectFilter: string;
  ratioFilter: string;
  confirmingDeleteId: string | null;
}

export const INITIAL_TEMPLATES_UI: TemplatesDrawerUi = {
  newGroupFormShown: false,
  newGroupText: "",
  renamingGroupId: null,
  groupRenameText: "",
  confirmingGroupDeleteId: null,
  renamingTemplateId: null,
  templateRenameText: "",
  confirmingTemplateDeleteId: null,
};

export const INITIAL_LOGOS_UI: LogosDrawerUi = {
  newName: "",
  newKeywords: "",
  search: "",
  editingLogoId: null,
  editName: "",
  editKeywords: "",
  confirmingDeleteId: null,
};

export const INITIAL_PROJECTS_UI: ProjectsDrawerUi = {
  newProjectName: "",
  renamingProjectId: null,
  projectRenameText: "",
};

export const INITIAL_HISTORY_UI: HistoryDrawerUi = {
  search: "",
  projectFilter: "all",
  ratioFilter: "all",
  confirmingDeleteId: null,
};

// A change of some fields, or a function of the current record that returns them.
export type Patch<T> = (change: Partial<T> | ((current: T) => Partial<T>)) => void;

export interface LocalRecord<T> {
  ui: T;
  patch: Patch<T>;
}

export function useLocalRecord<T extends object>(initial: T): LocalRecord<T> {
  const [ui, setUi] = useState(initial);
  // Stable, so memoised rows and tiles that take it do not draw again.
  const patch = useCallback<Patch<T>>((change) => {
    setUi((current) => {
      const fields = typeof change === "function" ? change(current) : change;
      return Object.entries(fields).some(([key, value]) => current[key as keyof T] !== value)
        ? { ...current, ...fields }
        : current;
    });
  }, []);
  return { ui, patch };
}

export interface RailLocalState {
  templates: LocalRecord<TemplatesDrawerUi>;
  logos: LocalRecord<LogosDrawerUi>;
  projects: LocalRecord<ProjectsDrawerUi>;
  history: LocalRecord<HistoryDrawerUi>;
  // One flag for every inline rename: set when Enter or Escape has ended a rename, so the blur
  // that follows commits nothing.
  skipNextCommit: RefObject<boolean>;
}

export function useRailLocalState(): RailLocalState {
  return {
    templates: useLocalRecord(INITIAL_TEMPLATES_UI),
    logos: useLocalRecord(INITIAL_LOGOS_UI),
    projects: useLocalRecord(INITIAL_PROJECTS_UI),
    history: useLocalRecord(INITIAL_HISTORY_UI),
    skipNextCommit: useRef(false),
  };
}
