// Choosing a template for one generator card. The panel is a drop zone of its own: image files
// dropped on it, from the file manager or as page drags, are saved into the group on show (the
// default group while all groups are shown), and the dialog stays open.

import { Folder, ImagePlus } from "lucide-react";
import { memo, useMemo, useRef, type DragEvent } from "react";
import { useShallow } from "zustand/react/shallow";
import { resolveImageSource } from "../api/imageSource";
import type { CoverTemplateRecord, TemplateGroup } from "../api/types";
import { DROP_ZONE_ATTRIBUTE, UNSUPPORTED_DROP_MESSAGE } from "../dropZones/dropZoneNames";
import { isFileDrag } from "../dropZones/fileDrag";
import { filterImageFiles } from "../dropZones/imageFiles";
import { ChoiceChip } from "../frame/ChoiceChip";
import { selectIsTopmostLayer } from "../frame/modalLayers";
import type { StudioState } from "../store/studioState";
import { useStudioStore } from "../store/useStudioStore";
import { ModalFrame } from "./ModalFrame";
import { ALL_TEMPLATE_GROUPS, groupNameOf, templatePickerView } from "./templatePickerView";
import { useWindowKeyDown } from "./useWindowKeyDown";

const MODAL_ZONE = "template-library-modal";
const selectIsTopmost = selectIsTopmostLayer("templatePicker");
const selectModalZoneActive = (state: StudioState) => state.activeDropTarget?.zone === MODAL_ZONE;

export function TemplatePickerDialog() {
  const cardId = useStudioStore((state) => state.templatePickerCardId);
  const holding = useStudioStore(selectIsTopmost);
  const setTemplatePickerCardId = useStudioStore((state) => state.setTemplatePickerCardId);
  const shown = cardId !== null;

  useWindowKeyDown((event) => {
    if (event.key !== "Escape" || event.isComposing) return;
    event.preventDefault();
    setTemplatePickerCardId(null);
  }, shown && holding);

  if (!shown) return null;
  return <TemplatePicker cardId={cardId} holding={holding} onClose={() => setTemplatePickerCardId(null)} />;
}

const selectLibrary = (state: StudioState) => ({
  groups: state.templateGroups,
  templates: state.templates,
  storedGroupId: state.templatePickerModalGroupId,
});

function TemplatePicker({ cardId, holding, onClose }: { cardId: string; holding: boolean; onClose(): void }) {
  const { groups, templates, storedGroupId } = useStudioStore(useShallow(selectLibrary));
  const dropActive = useStudioStore(selectModalZoneActive);
  const view = useMemo(() => templatePickerView(groups, templates, storedGroupId), [groups, templates, storedGroupId]);
  const uploadTemplatesToGroup = useStudioStore((state) => state.uploadTemplatesToGroup);
  const uploading = useRef(false);
  const dropHandlers = usePanelDropHandlers(view.targetGroupId);

  const upload = async () => {
    // One file dialog at a time, however fast the button is pressed again.
    if (uploading.current) return;
    uploading.current = true;
    try {
      await uploadTemplatesToGroup(view.targetGroupId);
    } finally {
      uploading.current = false;
    }
  };

  return (
    <ModalFrame
      maxWidth={768}
      margin={24}
      holding={holding}
      header={{
        title: "从精选封面模板库选图",
        background: "var(--modal-header-bg)",
        ink: "var(--modal-header-ink)",
        closeLabel: "关闭模板选择窗",
        onClose,
        actions: (
          <button
            type="button"
            className="pop-btn flex cursor-pointer items-center gap-1.5 rounded-lg px-3 py-1.5 text-[11px] font-black"
            style={{ background: "#111111", color: "#FFD600" }}
            onClick={() => void upload()}
          >
            <ImagePlus size={14} strokeWidth={2.5} aria-hidden="true" />
            上传新模板
          </button>
        ),
      }}
      panelClassName="relative flex flex-col"
      panelStyle={{ maxHeight: "82vh" }}
      panelProps={{ [DROP_ZONE_ATTRIBUTE]: MODAL_ZONE, ...dropHandlers }}
    >
      <GroupChips groups={groups} templateCount={templates.length} pickerGroupId={view.pickerGroupId} />
      <TemplateGrid cardId={cardId} templates={view.visibleTemplates} groups={groups} />
      {dropActive && <DropOverlay targetName={view.targetGroupName} />}
    </ModalFrame>
  );
}

// Page drags of files over the panel: they go no further (the canvas beneath never sees them).
function usePanelDropHandlers(targetGroupId: string) {
  const setActiveDropTarget = useStudioStore((state) => state.setActiveDropTarget);
  const importDroppedTemplatesFromFiles = useStudioStore((state) => state.importDroppedTemplatesFromFiles);
  const pushToast = useStudioStore((state) => state.pushToast);
  const modalZoneActive = () => selectModalZoneActive(useStudioStore.getState());

  return {
    onDragOver(event: DragEvent<HTMLDivElement>) {
      if (!isFileDrag(event)) return;
      event.preventDefault();
      event.stopPropagation();
      event.dataTransfer.dropEffect = "copy";
      if (!modalZoneActive()) setActiveDropTarget({ zone: MODAL_ZONE });
    },
    onDragLeave(event: DragEvent<HTMLDivElement>) {
      const to = event.relatedTarget;
      if (to instanceof Node && event.currentTarget.contains(to)) return;
      if (modalZoneActive()) setActiveDropTarget(null);
    },
    onDrop(event: DragEvent<HTMLDivElement>) {
      if (!isFileDrag(event)) return;
      event.preventDefault();
      event.stopPropagation();
      setActiveDropTarget(null);
      const images = filterImageFiles(event.dataTransfer.files);
      if (images.length === 0) pushToast("info", UNSUPPORTED_DROP_MESSAGE);
      else void importDroppedTemplatesFromFiles(targetGroupId, images);
    },
  };
}

interface GroupChipsProps {
  groups: readonly TemplateGroup[];
  templateCount: number;
  pickerGroupId: string;
}

function GroupChips({ groups, templateCount, pickerGroupId }: GroupChipsProps) {
  const setTemplatePickerModalGroupId = useStudioStore((state) => state.setTemplatePickerModalGroupId);
  const chip = (id: string, label: string, icon: boolean) => (
    <ChoiceChip
      key={id}
      pressed={id === pickerGroupId}
      className="flex cursor-pointer items-center gap-1 rounded-lg px-2.5 py-1 text-[11px] font-bold"
      onClick={() => setTemplatePickerModalGroupId(id)}
    >
      {icon && <Folder size={12} strokeWidth={2.5} aria-hidden="true" />}
      {label}
    </ChoiceChip>
  );
  return (
    <div
      className="flex shrink-0 flex-wrap gap-2 px-6 py-3"
      style={{ borderBottom: "2px solid var(--border-subtle)" }}
    >
      {chip(ALL_TEMPLATE_GROUPS, `全部 (${templateCount})`, false)}
      {groups.map((group) => chip(group.id, `${group.name} (${group.templateCount})`, true))}
    </div>
  );
}

interface TemplateGridProps {
  cardId: string;
  templates: readonly CoverTemplateRecord[];
  groups: readonly TemplateGroup[];
}

function TemplateGrid({ cardId, templates, groups }: TemplateGridProps) {
  return (
    <div className="min-h-0 flex-1 overflow-y-auto p-6">
      {templates.length === 0 ? (
        <p className="text-[12px] opacity-60">当前分组暂无封面模板，可点击右上角「上传新模板」导入图片。</p>
      ) : (
        <div className="grid grid-cols-2 gap-4 sm:grid-cols-3">
          {templates.map((template) => (
            <TemplateTile
              key={template.id}
              template={template}
              groupName={groupNameOf(groups, template.groupId)}
              cardId={cardId}
            />
          ))}
        </div>
      )}
    </div>
  );
}

interface TemplateTileProps {
  template: CoverTemplateRecord;
  groupName: string;
  cardId: string;
}

const TemplateTile = memo(function TemplateTile({ template, groupName, cardId }: TemplateTileProps) {
  const applyTemplateToCard = useStudioStore((state) => state.applyTemplateToCard);
  return (
    <button
      type="button"
      className="group flex cursor-pointer flex-col overflow-hidden rounded-lg border-2 border-[var(--border-subtle)] bg-[var(--bg-surface-elevated)] text-left transition-transform hover:-translate-x-0.5 hover:-translate-y-0.5"
      style={{ boxShadow: "4px 4px 0px var(--ink-border)" }}
      onClick={() => void applyTemplateToCard(cardId, template)}
    >
      <span className="relative block aspect-[3/4] w-full overflow-hidden bg-[var(--bg-input)]">
        <img
          src={resolveImageSource(template.localAssetPath)}
          alt=""
          draggable={false}
          loading="lazy"
          className="h-full w-full object-contain transition-transform duration-300 group-hover:scale-105"
        />
        <span className="pop-sticker absolute top-2 right-2 rounded px-1.5 py-0.5 text-[10px]">
          {template.nativeAspectRatio}
        </span>
      </span>
      <span className="flex min-w-0 flex-col gap-0.5 px-2.5 py-2">
        <span className="truncate text-[12px] font-black">{template.title}</span>
        <span className="truncate text-[11px] font-bold opacity-70">{groupName}</span>
      </span>
    </button>
  );
});

function DropOverlay({ targetName }: { targetName: string }) {
  return (
    <div
      className="pointer-events-none absolute z-30 flex flex-col items-center justify-center gap-2 rounded-xl"
      style={{
        inset: 12,
        border: "3px dashed var(--pop-magenta)",
        background: "var(--warning-bg)",
        backdropFilter: "blur(2px)",
        WebkitBackdropFilter: "blur(2px)",
      }}
    >
      <ImagePlus size={36} strokeWidth={2.25} color="var(--pop-magenta)" aria-hidden="true" />
      <p className="lc-amber-text text-[14px] font-black">松手自动保存至模板库</p>
      <p className="lc-warning-text text-[12px] font-bold">目标分组：「{targetName}」</p>
    </div>
  );
}
