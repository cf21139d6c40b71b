// The canvas projects: a new one from the form, another one opened by a click on its row, and
// each renamed in place or deleted (while more than one is left).

import { Pencil, Plus, Trash2 } from "lucide-react";
import { memo, useCallback, type RefObject } from "react";
import { useShallow } from "zustand/react/shallow";
import type { CanvasProjectSummary } from "../api/types";
import { DrawerHeader, DrawerScrollArea } from "../library/DrawerHeader";
import { InlineRenameField, startInlineRename } from "../library/InlineRenameField";
import type { LocalRecord, ProjectsDrawerUi } from "../library/railLocalState";
import { RowIconButton } from "../library/RowIconButton";
import { useStudioStore } from "../store/useStudioStore";

export const DEFAULT_NEW_PROJECT_NAME = "新建选题画布";

interface ProjectsDrawerProps {
  local: LocalRecord<ProjectsDrawerUi>;
  skipNextCommit: RefObject<boolean>;
}

export function ProjectsDrawer({ local, skipNextCommit }: ProjectsDrawerProps) {
  const { ui, patch } = local;
  const { projects, openId } = useStudioStore(
    useShallow((state) => ({ projects: state.projects, openId: state.activeProject?.project.id ?? null })),
  );

  const startRename = useCallback(
    (project: CanvasProjectSummary) =>
      startInlineRename(skipNextCommit, () =>
        patch({ renamingProjectId: project.id, projectRenameText: project.name }),
      ),
    [patch, skipNextCommit],
  );
  const setRenameText = useCallback((text: string) => patch({ projectRenameText: text }), [patch]);
  const leaveRename = useCallback(
    (projectId: string) =>
      patch((current) => (current.renamingProjectId === projectId ? { renamingProjectId: null } : {})),
    [patch],
  );

  return (
    <>
      <DrawerHeader title="多画布工程归档" closeTooltip="收起工程面板">
        <form
          className="flex gap-1.5"
          onSubmit={(event) => {
            event.preventDefault();
            // Sent as typed: the backend trims names and names a blank one itself.
            void useStudioStore.getState().createNewProject(ui.newProjectName || DEFAULT_NEW_PROJECT_NAME);
            patch({ newProjectName: "" });
          }}
        >
          <input
            className="pop-input min-w-0 flex-1 rounded-md px-2 py-1.5 text-[11px]"
            style={{ background: "var(--bg-input)" }}
            placeholder="新选题/账号画布名称…"
            value={ui.newProjectName}
            onChange={(event) => patch({ newProjectName: event.target.value })}
          />
          <button type="submit" className="pop-cta flex shrink-0 items-center gap-1 rounded-md px-2.5 text-[11px]">
            <Plus size={13} aria-hidden="true" />
            新建
          </button>
        </form>
      </DrawerHeader>
      <DrawerScrollArea>
        <ul className="flex flex-col gap-2 p-3">
          {projects.map((project) => (
            <ProjectRow
              key={project.id}
              project={project}
              open={project.id === openId}
              deletable={projects.length > 1}
              renaming={ui.renamingProjectId === project.id}
              renameText={ui.renamingProjectId === project.id ? ui.projectRenameText : ""}
              skipNextCommit={skipNextCommit}
              onStartRename={startRename}
              onRenameText={setRenameText}
              onLeaveRename={leaveRename}
            />
          ))}
        </ul>
      </DrawerScrollArea>
    </>
  );
}

interface ProjectRowProps {
  project: CanvasProjectSummary;
  open: boolean;
  deletable: boolean;
  renaming: boolean;
  renameText: string;
  skipNextCommit: RefObject<boolean>;
  onStartRename(project: CanvasProjectSummary): void;
  onRenameText(text: string): void;
  onLeaveRename(projectId: string): void;
}

const kRowLook = {
  background: "var(--bg-surface-elevated)",
  borderColor: "var(--border-subtle)",
  boxShadow: "2.5px 2.5px 0px var(--ink-border)",
};

const ProjectRow = memo(function ProjectRow(props: ProjectRowProps) {
  const { project, open, renaming } = props;
  return (
    <li
      className={`flex cursor-pointer items-center gap-1.5 rounded-lg border-2 p-2.5 transition-transform ${
        open ? "lc-amber-chip" : "hover:-translate-y-0.5"
      }`}
      style={open ? undefined : kRowLook}
      onClick={() => void useStudioStore.getState().switchProject(project.id)}
    >
      {renaming ? (
        <InlineRenameField
          className="min-w-0 flex-1"
          text={props.renameText}
          currentName={project.name}
          skipNextCommit={props.skipNextCommit}
          onTextChange={props.onRenameText}
          onRename={(name) => void useStudioStore.getState().renameProject(project.id, name)}
          onLeave={() => props.onLeaveRename(project.id)}
          inputClassName="w-full rounded-md border-2 border-amber-400 bg-black/40 px-2 py-1 text-[12px] font-bold text-white outline-none"
          stopClicks
        />
      ) : (
        <ProjectRowContent {...props} />
      )}
    </li>
  );
});

function ProjectRowContent(props: ProjectRowProps) {
  const { project } = props;
  return (
    <>
      <div className="min-w-0 flex-1">
        <p className="truncate text-[12px] font-bold">{project.name}</p>
        <p className="text-[10px] opacity-60">{`生成卡 ${project.generatorCount} · 结果卡 ${project.resultCount}`}</p>
      </div>
      <RowIconButton
        icon={Pencil}
        tone="edit"
        title="重命名工程"
        label="重命名工程"
        keepClickFromRow
        onClick={() => props.onStartRename(project)}
      />
      {props.deletable && (
        <RowIconButton
          icon={Trash2}
          tone="remove"
          title="删除画布工程（不影响历史成片库）"
          label="删除画布工程"
          keepClickFromRow
          onClick={() => void useStudioStore.getState().deleteProject(project.id)}
        />
      )}
    </>
  );
}
