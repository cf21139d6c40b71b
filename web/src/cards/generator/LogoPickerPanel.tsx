// The panel that picks library logos for the card: a search over names and trigger words, and one
// tick box per listed logo. It neither drags the card nor zooms the canvas; the wheel scrolls its
// list.

import { Check, Search, X } from "lucide-react";
import { useState } from "react";
import { resolveImageSource } from "../../api/imageSource";
import type { ProductLogoRecord } from "../../api/types";
import { filterPickerLogos, isPickerLogoChecked, type AutoLogoIds, type LogoLists } from "../logoPicker";

interface LogoPickerPanelProps {
  logos: readonly ProductLogoRecord[];
  auto: AutoLogoIds;
  lists: LogoLists;
  onToggle(logoId: string): void;
  onClose(): void;
}

export function LogoPickerPanel({ logos, auto, lists, onToggle, onClose }: LogoPickerPanelProps) {
  // The panel is made anew at every opening, so the search starts empty each time.
  const [search, setSearch] = useState("");
  const listed = filterPickerLogos(logos, search);
  return (
    <div
      role="dialog"
      aria-label="产品Logo选择面板"
      className="pop-modal nodrag nowheel absolute right-0 top-full z-50 mt-1.5 p-2.5"
      style={{ width: 356 }}
    >
      <div className="flex items-center gap-2">
        <div className="relative min-w-0 flex-1">
          <Search
            size={13}
            strokeWidth={2.6}
            className="pointer-events-none absolute left-2 top-1/2 -translate-y-1/2"
            style={{ color: "var(--text-muted)" }}
            aria-hidden
          />
          <input
            type="text"
            className="pop-input nodrag w-full select-text rounded-md py-1.5 pl-7 pr-7 text-[11px] font-bold"
            aria-label="搜索库内产品Logo"
            placeholder={`搜索产品名或触发词（共 ${logos.length} 个）…`}
            value={search}
            onChange={(event) => setSearch(event.currentTarget.value)}
          />
          {search !== "" && (
            <button
              type="button"
              className="absolute right-1.5 top-1/2 flex h-5 w-5 -translate-y-1/2 items-center justify-center rounded"
              style={{ color: "var(--text-primary)" }}
              aria-label="清空Logo搜索词"
              onClick={() => setSearch("")}
            >
              <X size={12} strokeWidth={2.8} aria-hidden />
            </button>
          )}
        </div>
        <button
          type="button"
          className="lc-amber-chip shrink-0 rounded-md px-2.5 py-1 text-[11px] font-black"
          onClick={onClose}
        >
          完成
        </button>
      </div>
      {listed.length === 0 ? (
        <p className="mt-2.5 text-[11px] font-bold" style={{ color: "var(--text-muted)" }}>
          未找到匹配的库内 Logo，可点右上角「传图」或「维护」新增
        </p>
      ) : (
        <div className="mt-2.5 grid grid-cols-2 gap-1.5 overflow-y-auto p-0.5" style={{ maxHeight: 224 }}>
          {listed.map((logo) => {
            const checked = isPickerLogoChecked(logo.id, auto, lists);
            return (
              <button
                key={logo.id}
                type="button"
                role="checkbox"
                aria-checked={checked}
                aria-label={`选择产品Logo ${logo.name}`}
                className={`flex min-w-0 items-center gap-1.5 rounded-md px-1.5 py-1 text-left ${checked ? "lc-amber-chip" : "lc-subtle-btn"}`}
                onClick={() => onToggle(logo.id)}
              >
                <img
                  src={resolveImageSource(logo.localAssetPath)}
                  alt=""
                  loading="lazy"
                  draggable={false}
                  className="h-6 w-6 shrink-0 rounded object-contain"
                  style={{ background: "#ffffff" }}
                />
                <span className="flex min-w-0 flex-1 flex-col">
                  <span className="truncate text-[11px] font-black">{logo.name}</span>
                  {auto.active.has(logo.id) && <span className="text-[9px] font-bold opacity-80">文案已自动匹配</span>}
                </span>
                <span
                  className="flex h-4 w-4 shrink-0 items-center justify-center rounded-sm"
                  style={{
                    border: "2px solid #111111",
                    background: checked ? "var(--accent-amber)" : "var(--bg-surface)",
                  }}
                  aria-hidden
                >
                  {checked && <Check size={10} strokeWidth={3.5} color="#111111" />}
                </span>
              </button>
            );
          })}
        </div>
      )}
    </div>
  );
}
