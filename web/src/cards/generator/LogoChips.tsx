// The logos the card will send: automatic matches, hand-picked ones, custom images, and the way
// back for excluded automatic matches.

import { Undo2, X } from "lucide-react";
import type { ReactNode } from "react";
import { resolveImageSource } from "../../api/imageSource";
import type { ProductLogoRecord } from "../../api/types";

interface LogoChipsProps {
  activeAutoLogos: readonly ProductLogoRecord[];
  shownSelectedLogos: readonly ProductLogoRecord[];
  customLogoPaths: readonly string[];
  dismissedCount: number;
  onExcludeAuto(logoId: string): void;
  onUnselect(logoId: string): void;
  onRemoveCustom(path: string): void;
  onRestoreAuto(): void;
}

function Chip({ className, title, children }: { className: string; title?: string; children: ReactNode }) {
  return (
    <span
      className={`${className} flex max-w-full items-center gap-1 rounded-md py-0.5 pl-1 pr-0.5 text-[10px] font-black`}
      title={title}
    >
      {children}
    </span>
  );
}

function RemoveButton({ label, title, onClick }: { label: string; title?: string; onClick(): void }) {
  return (
    <button
      type="button"
      className="flex h-4 w-4 shrink-0 items-center justify-center rounded hover:bg-black/15"
      aria-label={label}
      title={title}
      onClick={onClick}
    >
      <X size={11} strokeWidth={3} aria-hidden />
    </button>
  );
}

const kChipImage = "h-4 w-4 shrink-0 rounded-sm bg-white object-contain";

export function LogoChips(props: LogoChipsProps) {
  const { activeAutoLogos, shownSelectedLogos, customLogoPaths, dismissedCount } = props;
  if (activeAutoLogos.length + shownSelectedLogos.length + customLogoPaths.length + dismissedCount === 0) return null;
  return (
    <div className="mt-2 flex flex-wrap gap-1.5">
      {activeAutoLogos.map((logo) => (
        <Chip key={`auto-${logo.id}`} className="lc-amber-chip" title={`已从文案识别「${logo.name}」，不匹配可点右侧 × 移除`}>
          <img src={resolveImageSource(logo.localAssetPath)} alt="" draggable={false} className={kChipImage} />
          <span className="truncate">自动带 {logo.name} Logo</span>
          <RemoveButton
            label={`移除自动匹配的 ${logo.name} Logo`}
            title={`本次不附带 ${logo.name} Logo`}
            onClick={() => props.onExcludeAuto(logo.id)}
          />
        </Chip>
      ))}
      {shownSelectedLogos.map((logo) => (
        <Chip key={`selected-${logo.id}`} className="lc-emerald-chip">
          <span className="truncate">已选 {logo.name} Logo</span>
          <RemoveButton label={`移除已选的 ${logo.name} Logo`} onClick={() => props.onUnselect(logo.id)} />
        </Chip>
      ))}
      {customLogoPaths.map((path, index) => (
        <Chip key={`custom-${index}`} className="lc-cyan-chip">
          <img
            src={resolveImageSource(path)}
            alt={`自定义Logo ${index + 1}`}
            draggable={false}
            className={kChipImage}
          />
          <span>自定义Logo {index + 1}</span>
          <RemoveButton label="移除自定义产品Logo" onClick={() => props.onRemoveCustom(path)} />
        </Chip>
      ))}
      {dismissedCount > 0 && (
        <button
          type="button"
          className="lc-subtle-btn flex items-center gap-1 rounded-md px-1.5 py-0.5 text-[10px] font-black"
          aria-label="恢复已排除的自动Logo"
          onClick={props.onRestoreAuto}
        >
          <Undo2 size={11} strokeWidth={2.8} aria-hidden />
          恢复自动Logo ({dismissedCount})
        </button>
      )}
    </div>
  );
}
