// The studio's version, the manual update check and, once a newer release is found, its install
// with the download's progress.

import { CircleArrowUp, RefreshCw } from "lucide-react";
import { useShallow } from "zustand/react/shallow";
import type { StudioState } from "../store/studioState";
import { useStudioStore } from "../store/useStudioStore";
import { SettingsSection } from "./SettingsSection";
import { installButtonLabel, progressBarWidth, versionHeading } from "./updateSectionTexts";

const selectUpdateView = (state: StudioState) => ({
  appVersion: state.appVersion,
  checking: state.updateChecking,
  installing: state.updateInstalling,
  progress: state.updateProgress,
  update: state.availableUpdate,
  note: state.updateStatusNote,
  checkForUpdates: state.checkForUpdates,
  installAvailableUpdate: state.installAvailableUpdate,
});

export function UpdateSection() {
  const view = useStudioStore(useShallow(selectUpdateView));
  return (
    <SettingsSection
      icon={<CircleArrowUp size={15} strokeWidth={2.5} color="var(--accent-amber)" aria-hidden="true" />}
      heading={versionHeading(view.appVersion)}
      aside={
        <button
          type="button"
          className="lc-subtle-btn flex shrink-0 cursor-pointer items-center gap-1.5 rounded-lg px-2.5 py-1 text-[11px] font-bold disabled:cursor-not-allowed disabled:opacity-50"
          disabled={view.checking || view.installing}
          onClick={() => void view.checkForUpdates(false)}
        >
          <RefreshCw size={13} strokeWidth={2.5} aria-hidden="true" className={view.checking ? "animate-spin" : ""} />
          {view.checking ? "检查中…" : "检查更新"}
        </button>
      }
    >
      {view.update ? (
        <div className="lc-amber-chip flex flex-col gap-2 rounded-xl px-3.5 py-3">
          <div className="flex flex-wrap items-center justify-between gap-2">
            <span className="text-[12px] font-extrabold">发现新版本 v{view.update.version}</span>
            <button
              type="button"
              className="cursor-pointer rounded-lg bg-amber-500 px-3 py-1.5 text-[11px] font-extrabold text-[#111111] hover:bg-amber-400 disabled:cursor-not-allowed disabled:opacity-60"
              disabled={view.installing}
              onClick={() => void view.installAvailableUpdate()}
            >
              {installButtonLabel(view.installing, view.progress)}
            </button>
          </div>
          {view.update.body !== "" && (
            <p className="text-[11px] leading-relaxed whitespace-pre-line opacity-85">{view.update.body}</p>
          )}
          {view.installing && (
            <div
              role="progressbar"
              aria-label="更新下载进度"
              aria-valuemin={0}
              aria-valuemax={100}
              aria-valuenow={view.progress ?? undefined}
              className="h-1.5 overflow-hidden rounded-full bg-black/15"
            >
              <div
                className="h-full rounded-full bg-amber-500 transition-[width] duration-200"
                style={{ width: progressBarWidth(view.progress) }}
              />
            </div>
          )}
        </div>
      ) : (
        view.note && (
          <p className="rounded-lg px-3 py-2 text-[11px] opacity-85" style={{ background: "var(--bg-input)" }}>
            {view.note}
          </p>
        )
      )}
    </SettingsSection>
  );
}
