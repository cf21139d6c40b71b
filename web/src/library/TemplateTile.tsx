// One template of the grid: its image and title put a card from it on the canvas; below them it
// is renamed, moved to another group or deleted. The tile drags its id onto the canvas.

import { Pencil, Trash2 } from "lucide-react";
import { memo, type RefObject } from "react";
import { resolveImageSource } from "../api/imageSource";
import type { CoverTemplateRecord, TemplateGroup } from "../api/types";
import { TEMPLATE_DRAG_TYPE } from "../dropZones/dropZoneNames";
import { useStudioStore } from "../store/useStudioStore";
import { ConfirmDeleteBox } from "./ConfirmDeleteBox";
import { InlineRenameField } from "./InlineRenameField";
import { RowIconButton } from "./RowIconButton";

export type TemplateTileMode = "normal" | "rename" | "confirm";

interface TemplateTileProps {
  template: CoverTemplateRecord;
  groups: readonly TemplateGroup[];
  mode: TemplateTileMode;
  renameText: string;
  skipNextCommit: RefObject<boolean>;
  onStartRename(template: CoverTemplateRecord): void;
  onRenameText(text: string): void;
  onLeaveRename(templateId: string): void;
  onConfirmDelete(templateId: string | null): void;
}

export const TemplateTile = memo(function TemplateTile(props: TemplateTileProps) {
  const { template, mode } = props;
  const spawnCardFromTemplate = useStudioStore((state) => state.spawnCardFromTemplate);
  const spawn = () => void spawnCardFromTemplate(template);

  return (
    <div
      className="group flex flex-col overflow-hidden rounded-lg border-2 transition-transform hover:-translate-x-0.5 hover:-translate-y-0.5"
      style={{
        borderColor: "var(--border-subtle)",
        background: "var(--bg-surface-elevated)",
        boxShadow: "3px 3px 0px var(--ink-border)",
      }}
      draggable={mode !== "rename"}
      onDragStart={(event) => {
        event.dataTransfer.setData(TEMPLATE_DRAG_TYPE, template.id);
        event.dataTransfer.effectAllowed = "copy";
      }}
    >
      <button
        type="button"
        className="relative block aspect-[3/4] w-full overflow-hidden"
        style={{ background: "var(--bg-input)" }}
        onClick={spawn}
      >
        <img
          src={resolveImageSource(template.localAssetPath)}
          alt={template.title}
          draggable={false}
          className="h-full w-full object-contain transition-transform duration-300 group-hover:scale-105"
        />
        <span className="pop-sticker absolute top-1.5 right-1.5 rounded px-1 text-[9px]">
          {template.nativeAspectRatio}
        </span>
      </button>
      <div className="p-1.5">
        {mode === "rename" ? (
          <InlineRenameField
            text={props.renameText}
            currentName={template.title}
            label="编辑模板名称"
            skipNextCommit={props.skipNextCommit}
            onTextChange={props.onRenameText}
            onRename={(title) => void useStudioStore.getState().renameTemplateItem(template.id, title)}
            onLeave={() => props.onLeaveRename(template.id)}
            inputClassName="pop-input w-full rounded px-1.5 py-0.5 text-[11px]"
          />
        ) : mode === "confirm" ? (
          <TemplateDeleteConfirmation templateId={template.id} onClose={() => props.onConfirmDelete(null)} />
        ) : (
          <TemplateTileControls {...props} onSpawn={spawn} />
        )}
      </div>
    </div>
  );
});

function TemplateTileControls(props: TemplateTileProps & { onSpawn(): void }) {
  const { template, groups } = props;
  return (
    <div className="flex flex-col gap-1">
      <div className="flex items-center gap-0.5">
        <button
          type="button"
          className="min-w-0 flex-1 truncate text-left text-[11px] font-bold hover:text-amber-400"
          title={template.title}
          onClick={props.onSpawn}
        >
          {template.title}
        </button>
        <RowIconButton
          icon={Pencil}
          tone="edit"
          title="自定义命名模板"
          label="重命名模板"
          iconSize={11}
          tight
          keepClickFromRow
          onClick={() => props.onStartRename(template)}
        />
        <RowIconButton
          icon={Trash2}
          tone="remove"
          title="删除此模板"
          label="删除模板"
          iconSize={11}
          tight
          keepClickFromRow
          onClick={() => props.onConfirmDelete(template.id)}
        />
      </div>
      <select
        aria-label={`移动模板 ${template.title} 到其他分组`}
        className="w-full rounded border px-1 py-0.5 text-[10px]"
        style={{
          background: "var(--bg-input)",
          borderColor: "var(--border-hairline)",
          color: "var(--text-secondary)",
        }}
        value={template.groupId}
        onChange={(event) => {
          const groupId = event.target.value;
          if (groupId !== template.groupId) void useStudioStore.getState().moveTemplateItem(template.id, groupId);
        }}
      >
        {groups.map((group) => (
          <option key={group.id} value={group.id}>{`分组：${group.name}`}</option>
        ))}
      </select>
    </div>
  );
}

function TemplateDeleteConfirmation({ templateId, onClose }: { templateId: string; onClose(): void }) {
  return (
    <ConfirmDeleteBox
      question="确认删除此模板？"
      confirmText="确认删除"
      compact
      onClose={onClose}
      onConfirm={() => void useStudioStore.getState().deleteTemplateItem(templateId)}
    />
  );
}
