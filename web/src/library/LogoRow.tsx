// One product logo of the list: shown with its trigger words, edited in place (name, trigger
// words, a new image), or waiting for its deletion to be confirmed.

import { Pencil, Trash2 } from "lucide-react";
import { memo } from "react";
import { resolveImageSource } from "../api/imageSource";
import type { ProductLogoRecord } from "../api/types";
import { useStudioStore } from "../store/useStudioStore";
import { ConfirmDeleteBox } from "./ConfirmDeleteBox";
import { LogoEditor } from "./LogoEditor";
import { RowIconButton } from "./RowIconButton";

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
      <RowIconButton
        icon={Pencil}
        tone="edit"
        title="编辑名称、触发词或更换图标"
        label={`编辑产品Logo ${logo.name}`}
        onClick={() => onStartEdit(logo.id, logo.name, logo.keywords)}
      />
      <RowIconButton
        icon={Trash2}
        tone="remove"
        title="删除此产品Logo"
        label={`删除产品Logo ${logo.name}`}
        onClick={() => onConfirmDelete(logo.id)}
      />
    </div>
  );
}

function LogoDeleteConfirmation({ logo, onClose }: { logo: ProductLogoRecord; onClose(): void }) {
  return (
    <ConfirmDeleteBox
      question={`确认删除「${logo.name}」Logo？`}
      confirmText="确认删除"
      onClose={onClose}
      onConfirm={() => void useStudioStore.getState().deleteProductLogoItem(logo.id)}
    />
  );
}
