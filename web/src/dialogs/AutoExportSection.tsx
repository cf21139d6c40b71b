// Copying every finished cover into a folder of the user's choice. Turning the copy on without a
// folder asks for the folder first; one folder dialog at a time, however often the buttons are hit.

import { Check, FolderOpen } from "lucide-react";
import { useRef } from "react";
import { commandClient } from "../api/commandClient";
import { normalizeError } from "../api/errors";
import { trimUnicodeWhitespace } from "../rules/unicodeWhitespace";
import { useStudioStore } from "../store/useStudioStore";
import { SettingsSection } from "./SettingsSection";
import type { SettingsWriter } from "./settingsWriter";

const HEADING = "每张成片自动同步导出到指定本地文件夹";

export function AutoExportSection({ writer }: { writer: SettingsWriter }) {
  const enabled = useStudioStore((state) => state.settings.autoExportEnabled);
  const folder = useStudioStore((state) => state.settings.autoExportDir);
  const pushToast = useStudioStore((state) => state.pushToast);
  const picking = useRef(false);

  const pickFolder = async () => {
    if (picking.current) return;
    picking.current = true;
    try {
      const chosen = await commandClient.pickDirectory();
      if (chosen !== null) await writer.write({ autoExportEnabled: true, autoExportDir: chosen });
    } catch (error) {
      pushToast("error", normalizeError(error).message);
    } finally {
      picking.current = false;
    }
  };

  const toggle = () => {
    const intended = writer.intended();
    const next = !intended.autoExportEnabled;
    if (next && trimUnicodeWhitespace(intended.autoExportDir) === "") void pickFolder();
    else void writer.write({ autoExportEnabled: next });
  };

  return (
    <SettingsSection
      icon={<FolderOpen size={15} strokeWidth={2.5} color="var(--accent-amber)" aria-hidden="true" />}
      heading={HEADING}
      aside={<ExportSwitch checked={enabled} onToggle={toggle} />}
    >
      <div className="flex items-center gap-2">
        <input
          type="text"
          readOnly
          aria-label="自动导出目录"
          className="min-w-0 flex-1 rounded-lg border-2 border-[var(--border-subtle)] bg-[var(--bg-input)] px-3 py-1.5 text-[11px] opacity-80 outline-none"
          placeholder="未指定自动导出目录（仍可在卡片一键复制或拖进剪映）"
          value={folder}
        />
        <button
          type="button"
          className="lc-subtle-btn shrink-0 cursor-pointer rounded-lg px-3 py-1.5 text-[11px] font-bold"
          onClick={() => void pickFolder()}
        >
          选择文件夹
        </button>
      </div>
    </SettingsSection>
  );
}

function ExportSwitch({ checked, onToggle }: { checked: boolean; onToggle(): void }) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={checked}
      aria-label={HEADING}
      onClick={onToggle}
      className={`relative shrink-0 cursor-pointer rounded-full border transition-colors ${
        checked ? "border-amber-600/40 bg-amber-500" : "border-[var(--border-hover)] bg-[var(--bg-input)]"
      }`}
      style={{ width: 44, height: 24 }}
    >
      <span
        className="absolute flex items-center justify-center rounded-full bg-white shadow-sm transition-transform"
        style={{ width: 18, height: 18, top: 2, left: 2, transform: checked ? "translateX(20px)" : "none" }}
      >
        <Check
          size={12}
          strokeWidth={3.5}
          aria-hidden="true"
          className={checked ? "text-amber-600" : "text-transparent"}
        />
      </span>
    </button>
  );
}
