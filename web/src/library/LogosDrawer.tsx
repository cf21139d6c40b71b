// The product logo drawer: adding logos from the file dialog or by dropping image files on the
// list, searching by name or trigger word, and editing or deleting each logo.

import { ImagePlus } from "lucide-react";
import { useCallback, useMemo, type DragEvent } from "react";
import { useStudioStore } from "../store/useStudioStore";
import { DrawerHeader, DrawerScrollArea } from "./DrawerHeader";
import { DrawerSearchField } from "./DrawerSearchField";
import { filterLogos, logoDropImages } from "./logoListRules";
import { LogoRow, type LogoRowMode } from "./LogoRow";
import type { LocalRecord, LogosDrawerUi } from "./railLocalState";

export function LogosDrawer({ local }: { local: LocalRecord<LogosDrawerUi> }) {
  const { ui, patch } = local;
  const logos = useStudioStore((state) => state.productLogos);
  const shown = useMemo(() => filterLogos(logos, ui.search), [logos, ui.search]);

  const addFromDialog = async () => {
    const added = await useStudioStore.getState().addProductLogosFromDialog(ui.newName, ui.newKeywords);
    if (added) patch({ newName: "", newKeywords: "" });
  };

  const onDrop = async (event: DragEvent<HTMLElement>) => {
    const images = logoDropImages(event.dataTransfer.files);
    if (images.length === 0) return;
    event.preventDefault();
    const { importProductLogoFromFile } = useStudioStore.getState();
    // One after another, so each file's toast and list follow the one before.
    if (images.length === 1) {
      await importProductLogoFromFile(images[0], ui.newName, ui.newKeywords);
    } else {
      for (const image of images) await importProductLogoFromFile(image);
    }
    patch({ newName: "", newKeywords: "" });
  };

  const startEdit = useCallback(
    (logoId: string, name: string, keywords: readonly string[]) =>
      patch({ editingLogoId: logoId, editName: name, editKeywords: keywords.join(", ") }),
    [patch],
  );
  const leaveEdit = useCallback(
    (logoId: string) => patch((current) => (current.editingLogoId === logoId ? { editingLogoId: null } : {})),
    [patch],
  );
  const setEditName = useCallback((text: string) => patch({ editName: text }), [patch]);
  const setEditKeywords = useCallback((text: string) => patch({ editKeywords: text }), [patch]);
  const setConfirming = useCallback((logoId: string | null) => patch({ confirmingDeleteId: logoId }), [patch]);

  return (
    <>
      <DrawerHeader
        title={`产品 Logo 图库管理（${logos.length}）`}
        subtitle="文案提及时自动匹配 · 可增删、改词或换图标"
        closeTooltip="收起产品Logo面板"
      >
        <div className="flex flex-col gap-1.5 rounded-xl p-2.5" style={{ background: "var(--bg-input)" }}>
          <input
            aria-label="新产品Logo名称"
            className="pop-input rounded-md px-2 py-1.5 text-[11px]"
            style={{ background: "var(--bg-surface)" }}
            placeholder="选填产品名（如：豆包工作，留空取文件名）"
            value={ui.newName}
            onChange={(event) => patch({ newName: event.target.value })}
          />
          <input
            aria-label="新产品触发关键词"
            className="pop-input rounded-md px-2 py-1.5 text-[11px]"
            style={{ background: "var(--bg-surface)" }}
            placeholder="选填触发词，逗号分隔（如：豆包工作, 豆包办公）"
            value={ui.newKeywords}
            onChange={(event) => patch({ newKeywords: event.target.value })}
          />
          <button
            type="button"
            className="pop-cta flex w-full items-center justify-center gap-1.5 rounded-lg py-2 text-[11px]"
            aria-label="选择图片添加产品Logo"
            onClick={() => void addFromDialog()}
          >
            <ImagePlus size={14} aria-hidden="true" />
            选择图片添加产品 Logo
          </button>
        </div>
        <DrawerSearchField placeholder="搜索产品名或触发词…" value={ui.search} onChange={(search) => patch({ search })} />
      </DrawerHeader>
      <DrawerScrollArea>
        <div
          className="flex min-h-full flex-col gap-2 p-3"
          onDragOver={(event) => {
            if (!Array.from(event.dataTransfer.types).includes("Files")) return;
            event.preventDefault();
            event.dataTransfer.dropEffect = "copy";
          }}
          onDrop={(event) => void onDrop(event)}
        >
          {shown.length === 0 ? (
            <p className="text-[12px] opacity-55">暂无匹配的产品 Logo，可点击上方按钮或拖入图标文件添加。</p>
          ) : (
            shown.map((logo) => {
              const mode: LogoRowMode =
                ui.editingLogoId === logo.id ? "edit" : ui.confirmingDeleteId === logo.id ? "confirm" : "normal";
              return (
                <LogoRow
                  key={logo.id}
                  logo={logo}
                  mode={mode}
                  editName={mode === "edit" ? ui.editName : ""}
                  editKeywords={mode === "edit" ? ui.editKeywords : ""}
                  onStartEdit={startEdit}
                  onLeaveEdit={leaveEdit}
                  onEditName={setEditName}
                  onEditKeywords={setEditKeywords}
                  onConfirmDelete={setConfirming}
                />
              );
            })
          )}
        </div>
      </DrawerScrollArea>
    </>
  );
}
