// The reference cover: a focusable slot (paste lands here after a click) with the thumbnail, the
// reference's title line and the two ways to choose one.

import { ImagePlus, LayoutTemplate } from "lucide-react";
import { resolveImageSource } from "../../api/imageSource";
import type { GeneratorCardParams } from "../../api/types";
import { referenceTitleLine } from "../cardLabels";
import { SectionHeading } from "./SectionHeading";

interface ReferenceSectionProps {
  params: Pick<GeneratorCardParams, "refImageSource" | "refTemplateTitle">;
  onPickTemplate(): void;
  onUpload(): void;
}

const kThumbSize = { width: 56, height: 72 };

export function ReferenceSection({ params, onPickTemplate, onUpload }: ReferenceSectionProps) {
  const source = params.refImageSource;
  const titleLine = referenceTitleLine(params);
  return (
    <section>
      <SectionHeading title="1. 参考封面 / 爆款构图" hint="点击槽位后按 Cmd/Ctrl+V 可粘贴" />
      <div
        tabIndex={0}
        aria-label="参考封面槽位（支持粘贴图片）"
        className="flex items-center gap-3 rounded-lg p-2 outline-none transition-shadow focus:shadow-[3px_3px_0px_var(--pop-cyan)]"
        style={{ border: "2px solid var(--border-subtle)", background: "var(--bg-input)" }}
      >
        {source ? (
          <img
            src={resolveImageSource(source)}
            alt="参考封面"
            draggable={false}
            className="shrink-0 rounded-md object-cover"
            style={{ ...kThumbSize, border: "2px solid var(--border-subtle)" }}
          />
        ) : (
          <div
            className="flex shrink-0 items-center justify-center rounded-md border-2 border-dashed text-[10px] font-bold"
            style={{ ...kThumbSize, borderColor: "var(--border-subtle)", color: "var(--text-muted)" }}
          >
            未选图
          </div>
        )}
        <div className="flex min-w-0 flex-1 flex-col gap-2">
          <p className="truncate text-[11px] font-bold" style={{ color: "var(--text-primary)" }} title={titleLine}>
            {titleLine}
          </p>
          <div className="flex gap-2">
            <button
              type="button"
              className="lc-amber-chip flex items-center gap-1 rounded-md px-2 py-1 text-[11px] font-black"
              onClick={onPickTemplate}
            >
              <LayoutTemplate size={13} strokeWidth={2.6} aria-hidden />
              模板库选图
            </button>
            <button
              type="button"
              className="lc-subtle-btn flex items-center gap-1 rounded-md px-2 py-1 text-[11px] font-black"
              onClick={onUpload}
            >
              <ImagePlus size={13} strokeWidth={2.6} aria-hidden />
              上传
            </button>
          </div>
        </div>
      </div>
    </section>
  );
}
