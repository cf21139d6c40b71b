// One product logo of the list: shown with its trigger words, edited in place (name, trigger
// words, a new image), or waiting for its deletion to be confirmed.

import { Pencil, Trash2 } from "lucide-react";
import { memo } from "react";
import { resolveImageSource } from "../api/imageSource";
import type { ProductLogoRecord } from "../api/types";
import { useStudioStore } from "../store/useStudioStore";
import { LogoEditor } from "./LogoEditor";

export type LogoRowMode = "normal" | "edit" | "confirm";

export interface LogoRowProps {
  logo: ProductLogoRecord;
  mode: LogoRowMode;
  editName: string;
  editKeywords: string;
  onStartEdit(logoId: string, name: string, keywords: readonly string[]): void;
  onLeaveEdit(logoId: string): void;
  onEditName(text: string): void;
  onEditKeywords(text: string): void;
  onConfirmDelete(logoId: string | null): void;
}

export const LogoRow = memo(function LogoRow(props: LogoRowProps) {
  const { logo, mode } = props;
  return (
    <div
      className="rounded-lg border-2 p-2.5 transition-transform hover:-translate-y-0.5"
      style={{
        borderColor: "var(--border-subtle)",
        background: "var(--bg-surface-elevated)",
        boxShadow: "2.5px 2.5px 0px var(--ink-border)",
      }}
    >
      {mode === "edit" ? (
        <LogoEditor {...props} />
      ) : mode === "confirm" ? (
        <LogoDeleteConfirmation logo={logo} onClose={() => props.onConfirmDelete(null)} />
      ) : (
        <LogoSummary {...props} />
      )}
    </div>
  );
});

export function LogoImage({ logo, size }: { logo: ProductLogoRecord; size: number }) {
  return (
    <img
      src={resolveImageSource(logo.localAssetPath)}
      alt={logo.name}
      draggable={false}
      className="shrink-0 rounded-xl border border-black/10 bg-white object-contain p-1"
      style={{ width: size, height: size }}
    />
  );
}

function LogoSummary({ logo, onStartEdit, onConfirmDelete }: LogoRowProps) {
  return (
    <div className="flex items-center gap-2">
      <LogoImage logo={logo} size={44} />
      <div className="min-w-0 flex-1">
        <div className="flex items-center gap-1">
          <span className="min-w-0 truncate text-[12px] font-bold">{logo.name}</span>
          <span
            className={`shrink-0 rounded px-1 text-[9px] font-black ${logo.isBuiltin ? "lc-subtle-btn opacity-75" : "lc-amber-chip"}`}
          >
            {logo.isBuiltin ? "预置" : "自建"}
          </span>
        </div>
        <p className="truncate text-[10px] opacity-65" title={logo.keywords.join(", ")}>
          {`触发词：${logo.keywords.join(" / ")}`}
        </p>
      </div>
      <button
        type="button"
        className="shrink-0 rounded p-1 hover:text-amber-400"
        title="编辑名称、触发词或更换图标"
        aria-label={`编辑产品Logo ${logo.name}`}
        onClick={() => onStartEdit(logo.id, logo.name, logo.keywords)}
      >
        <Pencil size={13} aria-hidden="true" />
      </button>
      <button
        type="button"
        className="shrink-0 rounded p-1 text-rose-400"
        title="删除此产品Logo"
        aria-label={`删除产品Logo ${logo.name}`}
        onClick={() => onConfirmDelete(logo.id)}
      >
        <Trash2 size={13} aria-hidden="true" />
      </button>
    </div>
  );
}

function LogoDeleteConfirmation({ logo, onClose }: { logo: ProductLogoRecord; onClose(): void }) {
  return (
    <div className="lc-danger-box flex flex-col gap-1.5 rounded-md p-2 text-[11px]">
      <p className="font-semibold">{`确认删除「${logo.name}」Logo？`}</p>
      <div className="flex gap-1.5">
        <button type="button" className="lc-subtle-btn flex-1 rounded-md py-1 font-black" onClick={onClose}>
          取消
        </button>
        <button
          type="button"
          className="flex-1 rounded-md bg-rose-500 py-1 font-black text-white"
          onClick={() => {
            onClose();
            void useStudioStore.getState().deleteProductLogoItem(logo.id);
          }}
        >
          确认删除
        </button>
      </div>
    </div>
  );
}
