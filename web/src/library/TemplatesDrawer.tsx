// The templates drawer: the drop overlay, uploads, template groups (new, chosen, renamed,
// deleted) and the grid of the shown group's templates.

import { FolderPlus, ImagePlus } from "lucide-react";
import { useCallback, type RefObject } from "react";
import { useShallow } from "zustand/react/shallow";
import type { CoverTemplateRecord } from "../api/types";
import { trimUnicodeWhitespace } from "../rules/unicodeWhitespace";
import { useStudioStore } from "../store/useStudioStore";
import { DrawerHeader, DrawerScrollArea } from "./DrawerHeader";
import type { LocalRecord, TemplatesDrawerUi } from "./railLocalState";
import { TemplateGroupBox } from "./TemplateGroupBox";
import { TemplateGroupChips } from "./TemplateGroupChips";
import {
  currentTemplateGroup,
  shownTemplateGroupId,
  templateGroupName,
  templateTargetGroupId,
  visibleTemplates,
} from "./templateGroupView";
import { TEMPLATE_LIBRARY_ZONE } from "./templateLibraryDrop";
import { TemplateTile, type TemplateTileMode } from "./TemplateTile";
import { startInlineRename } from "./InlineRenameField";

interface TemplatesDrawerProps {
  local: LocalRecord<TemplatesDrawerUi>;
  skipNextCommit: RefObject<boolean>;
}

export function TemplatesDrawer({ local, skipNextCommit }: TemplatesDrawerProps) {
  const { ui, patch } = local;
  const { groups, templates, selectedId, dropHovering } = useStudioStore(
    useShallow((state) => ({
      groups: state.templateGroups,
      templates: state.templates,
      selectedId: state.selectedTemplateGroupId,
      dropHovering: state.activeDropTarget?.zone === TEMPLATE_LIBRARY_ZONE,
    })),
  );
  const uploadTemplatesToGroup = useStudioStore((state) => state.uploadTemplatesToGroup);

  const shownId = shownTemplateGroupId(selectedId, groups);
  const current = currentTemplateGroup(shownId, groups);
  const targetId = templateTargetGroupId(shownId);
  const shown = visibleTemplates(shownId, templates);

  return (
    <>
      {dropHovering && <TemplateDropOverlay groupName={templateGroupName(targetId, groups)} />}
      <DrawerHeader
        title="精选爆款封面模板库"
        subtitle="支持直接拖入本地照片保存 · 点击或拖入画布即用"
        closeTooltip="收起模板抽屉"
        closeLabel="收起抽屉面板"
      >
        <div className="flex gap-2">
          <button
            type="button"
            className="pop-cta flex min-w-0 flex-1 items-center justify-center gap-1.5 rounded-lg px-2 py-2 text-[11px]"
            aria-label="上传自定义封面模板"
            onClick={() => void uploadTemplatesToGroup(targetId)}
          >
            <ImagePlus size={14} aria-hidden="true" />
            上传自定义模板
          </button>
          <button
            type="button"
            className="pop-btn lc-subtle-btn flex shrink-0 items-center gap-1 rounded-lg px-2 py-2 text-[11px]"
            aria-label="新建模板分组"
            onClick={() => patch((current) => ({ newGroupFormShown: !current.newGroupFormShown }))}
          >
            <FolderPlus size={14} aria-hidden="true" style={{ color: "var(--pop-magenta)" }} />
            新建分组
          </button>
        </div>
        {ui.newGroupFormShown && <NewGroupForm local={local} />}
        <TemplateGroupChips
          groups={groups}
          templateCount={templates.length}
          shownId={shownId}
          onChoose={(id) => {
            useStudioStore.getState().setSelectedTemplateGroupId(id);
            patch({ confirmingGroupDeleteId: null });
          }}
        />
        {current && <TemplateGroupBox group={current} local={local} skipNextCommit={skipNextCommit} />}
      </DrawerHeader>
      <DrawerScrollArea>
        <TemplateGrid templates={shown} local={local} skipNextCommit={skipNextCommit} />
      </DrawerScrollArea>
    </>
  );
}

function TemplateDropOverlay({ groupName }: { groupName: string }) {
  return (
    <div
      role="status"
      aria-label="松手保存到模板库提示"
      className="pointer-events-none absolute inset-2 z-30 flex flex-col items-center justify-center gap-2 rounded-2xl border-2 border-dashed backdrop-blur-[2px]"
      style={{ borderColor: "var(--accent-amber)", background: "var(--warning-bg)" }}
    >
      <ImagePlus size={28} aria-hidden="true" style={{ color: "var(--accent-amber)" }} />
      <p className="lc-amber-text text-[12px] font-extrabold">松手自动保存至模板库</p>
      <p className="lc-warning-text text-[11px] font-semibold">{`目标分组：「${groupName}」`}</p>
    </div>
  );
}

function NewGroupForm({ local }: { local: LocalRecord<TemplatesDrawerUi> }) {
  const { ui, patch } = local;
  const createTemplateGroup = useStudioStore((state) => state.createTemplateGroup);
  return (
    <form
      className="flex gap-1.5"
      onSubmit={async (event) => {
        event.preventDefault();
        const text = ui.newGroupText;
        if (trimUnicodeWhitespace(text) === "") return;
        const groupId = await createTemplateGroup(text);
        // A refused name keeps the form and its text, so it can be corrected.
        if (groupId === null) return;
        useStudioStore.getState().setSelectedTemplateGroupId(groupId);
        patch({ newGroupText: "", newGroupFormShown: false });
      }}
    >
      <input
        autoFocus
        className="pop-input min-w-0 flex-1 rounded-md px-2 py-1.5 text-[11px]"
        placeholder="输入新分组名称（如：科技号）…"
        value={ui.newGroupText}
        onChange={(event) => patch({ newGroupText: event.target.value })}
        onKeyDown={(event) => {
          if (event.key === "Escape") patch({ newGroupFormShown: false, newGroupText: "" });
        }}
      />
      <button type="submit" className="shrink-0 rounded-md bg-amber-500 px-3 text-[11px] font-black text-slate-950">
        确定
      </button>
    </form>
  );
}

interface TemplateGridProps {
  templates: readonly CoverTemplateRecord[];
  local: LocalRecord<TemplatesDrawerUi>;
  skipNextCommit: RefObject<boolean>;
}

function TemplateGrid({ templates, local, skipNextCommit }: TemplateGridProps) {
  const { ui, patch } = local;
  const groups = useStudioStore((state) => state.templateGroups);

  const startRename = useCallback(
    (template: CoverTemplateRecord) =>
      startInlineRename(skipNextCommit, () =>
        patch({ renamingTemplateId: template.id, templateRenameText: template.title }),
      ),
    [patch, skipNextCommit],
  );
  const setRenameText = useCallback((text: string) => patch({ templateRenameText: text }), [patch]);
  const leaveRename = useCallback(
    (templateId: string) =>
      patch((current) => (current.renamingTemplateId === templateId ? { renamingTemplateId: null } : {})),
    [patch],
  );
  const setConfirming = useCallback(
    (templateId: string | null) => patch({ confirmingTemplateDeleteId: templateId }),
    [patch],
  );

  if (templates.length === 0) {
    return (
      <p className="p-3 text-[11px] opacity-60">
        当前分组暂无模板。点击上方「上传自定义模板」或直接拖入图片即可添加。
      </p>
    );
  }
  return (
    <div className="grid grid-cols-2 gap-2.5 p-3">
      {templates.map((template) => {
        const mode: TemplateTileMode =
          ui.renamingTemplateId === template.id
            ? "rename"
            : ui.confirmingTemplateDeleteId === template.id
              ? "confirm"
              : "normal";
        return (
          <TemplateTile
            key={template.id}
            template={template}
            groups={groups}
            mode={mode}
            renameText={mode === "rename" ? ui.templateRenameText : ""}
            skipNextCommit={skipNextCommit}
            onStartRename={startRename}
            onRenameText={setRenameText}
            onLeaveRename={leaveRename}
            onConfirmDelete={setConfirming}
          />
        );
      })}
    </div>
  );
}
