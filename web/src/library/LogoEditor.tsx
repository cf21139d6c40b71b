// A logo row in edit mode: a new image from the file dialog, the name and the trigger words.
// The form stays open after a new image and after a refused save.

import { RefreshCw } from "lucide-react";
import { trimUnicodeWhitespace } from "../rules/unicodeWhitespace";
import { useStudioStore } from "../store/useStudioStore";
import { LogoImage, type LogoRowProps } from "./LogoRow";

export function LogoEditor({ logo, editName, editKeywords, onEditName, onEditKeywords, onLeaveEdit }: LogoRowProps) {
  const save = async () => {
    if (await useStudioStore.getState().updateProductLogoItem(logo.id, editName, editKeywords)) onLeaveEdit(logo.id);
  };
  const replaceImage = () => {
    const name = trimUnicodeWhitespace(editName) === "" ? logo.name : editName;
    void useStudioStore.getState().replaceProductLogoImage(logo.id, name, editKeywords);
  };

  return (
    <form
      className="flex flex-col gap-1.5"
      onSubmit={(event) => {
        event.preventDefault();
        void save();
      }}
    >
      <div className="flex items-center gap-2">
        <LogoImage logo={logo} size={36} />
        <button
          type="button"
          className="lc-amber-chip flex items-center gap-1 rounded-md px-2 py-1 text-[10px] font-black"
          onClick={replaceImage}
        >
          <RefreshCw size={12} aria-hidden="true" />
          更换图标文件
        </button>
      </div>
      <input
        autoFocus
        aria-label="编辑产品Logo名称"
        className="pop-input rounded-md px-2 py-1 text-[11px]"
        placeholder="产品名称"
        value={editName}
        onChange={(event) => onEditName(event.target.value)}
      />
      <input
        aria-label="编辑产品Logo触发词"
        className="pop-input rounded-md px-2 py-1 text-[11px]"
        placeholder="触发词（逗号分隔）"
        value={editKeywords}
        onChange={(event) => onEditKeywords(event.target.value)}
      />
      <div className="flex gap-1.5">
        <button
          type="button"
          className="lc-subtle-btn flex-1 rounded-md py-1 text-[11px] font-black"
          onClick={() => onLeaveEdit(logo.id)}
        >
          取消
        </button>
        <button type="submit" className="flex-1 rounded-md bg-amber-500 py-1 text-[11px] font-black text-slate-950">
          保存
        </button>
      </div>
    </form>
  );
}
