// The box of the shown group: its name with rename and delete buttons, the inline rename, or the
// deletion confirmation with its choices.

import { Pencil, Trash2 } from "lucide-react";
import type { RefObject } from "react";
import type { TemplateGroup } from "../api/types";
import { DEFAULT_TEMPLATE_GROUP_ID } from "../dropZones/nativeFileDrop";
import { useStudioStore } from "../store/useStudioStore";
import { InlineRenameField, startInlineRename } from "./InlineRenameField";
import type { LocalRecord, TemplatesDrawerUi } from "./railLocalState";
import { RowIconButton } from "./RowIconButton";

interface TemplateGroupBoxProps {
  group: TemplateGroup;
  local: LocalRecord<TemplatesDrawerUi>;
  skipNextCommit: RefObject<boolean>;
}

export function TemplateGroupBox({ group, local, skipNextCommit }: TemplateGroupBoxProps) {
  const { ui, patch } = local;
  const renameTemplateGroup = useStudioStore((state) => state.renameTemplateGroup);

  let content;
  if (ui.renamingGroupId === group.id) {
    content = (
      <InlineRenameField
        text={ui.groupRenameText}
        currentName={group.name}
        label="编辑分组名称"
        skipNextCommit={skipNextCommit}
        onTextChange={(text) => patch({ groupRenameText: text })}
        onRename={(name) => void renameTemplateGroup(group.id, name)}
        onLeave={() => patch((current) => (current.renamingGroupId === group.id ? { renamingGroupId: null } : {}))}
        inputClassName="pop-input w-full rounded-md px-2 py-1 text-[11px]"
      />
    );
  } else if (ui.confirmingGroupDeleteId === group.id) {
    content = <GroupDeleteConfirmation group={group} onClose={() => patch({ confirmingGroupDeleteId: null })} />;
  } else {
    content = (
      <div className="flex items-center gap-1.5">
        <span className="min-w-0 flex-1 truncate font-bold">{`当前分组：${group.name}`}</span>
        <RowIconButton
          icon={Pencil}
          tone="edit"
          title="重命名当前分组"
          label="重命名当前分组"
          iconSize={12}
          onClick={() =>
            startInlineRename(skipNextCommit, () => patch({ renamingGroupId: group.id, groupRenameText: group.name }))
          }
        />
        {!group.isDefault && (
          <RowIconButton
            icon={Trash2}
            tone="remove"
            title="删除当前自定义分组"
            label="删除当前自定义分组"
            iconSize={12}
            onClick={() => patch({ confirmingGroupDeleteId: group.id })}
          />
        )}
      </div>
    );
  }

  return (
    <div
      className="rounded-lg border px-2.5 py-2 text-[11px]"
      style={{ background: "var(--bg-input)", borderColor: "var(--border-hairline)" }}
    >
      {content}
    </div>
  );
}

function GroupDeleteConfirmation({ group, onClose }: { group: TemplateGroup; onClose(): void }) {
  const deleteTemplateGroup = useStudioStore((state) => state.deleteTemplateGroup);
  const choose = async (deleteTemplates: boolean) => {
    onClose();
    if (await deleteTemplateGroup(group.id, deleteTemplates)) {
      useStudioStore.getState().setSelectedTemplateGroupId(DEFAULT_TEMPLATE_GROUP_ID);
    }
  };
  const button = "w-full rounded-md px-2 py-1.5 text-[10px] font-black";
  const cancel = (
    <button type="button" className={`lc-subtle-btn ${button}`} onClick={onClose}>
      取消
    </button>
  );
  return (
    <div className="lc-danger-box flex flex-col gap-1.5 rounded-md p-2 text-[10px]">
      {group.templateCount > 0 ? (
        <>
          <p className="font-semibold">{`分组「${group.name}」内有 ${group.templateCount} 张模板，请选择删除方式：`}</p>
          <button type="button" className={`bg-amber-500 text-slate-950 ${button}`} onClick={() => void choose(false)}>
            仅删除分组（组内模板自动移回默认分组）
          </button>
          <button type="button" className={`bg-rose-500 text-white ${button}`} onClick={() => void choose(true)}>
            连同组内模板一并删除
          </button>
          {cancel}
        </>
      ) : (
        <>
          <p className="font-semibold">{`确认删除空分组「${group.name}」？`}</p>
          <div className="flex gap-1.5">
            {cancel}
            <button type="button" className={`bg-rose-500 text-white ${button}`} onClick={() => void choose(false)}>
              确认删除
            </button>
          </div>
        </>
      )}
    </div>
  );
}
