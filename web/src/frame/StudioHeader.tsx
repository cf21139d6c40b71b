// The 56 px bar above the canvas: the studio's badge and the open project on the left; credits or
// key access, the theme toggle, the update chip and the settings button on the right.

import { CircleArrowUp, KeyRound, Moon, RefreshCw, Settings, Sun, Zap } from "lucide-react";
import type { CSSProperties } from "react";
import { useStudioStore } from "../store/useStudioStore";
import { APP_ICON_SRC } from "./appIcon";
import { creditsText, THEME_TOGGLE_TIP, updateChipLabel, updateChipTip } from "./headerTexts";

const CHIP: CSSProperties = {
  border: "2px solid #111111",
  color: "#111111",
  boxShadow: "2.5px 2.5px 0px #111111",
};

export function StudioHeader() {
  return (
    <header
      className="relative z-20 flex h-14 shrink-0 items-center justify-between gap-4 px-4 select-none"
      style={{ background: "var(--bg-surface)", borderBottom: "3px solid var(--topbar-border-color)" }}
    >
      <BrandAndProject />
      <div className="flex shrink-0 items-center gap-2 text-[12px]">
        <KeyAccess />
        <ThemeToggle />
        <UpdateChip />
        <SettingsButton />
      </div>
    </header>
  );
}

function BrandAndProject() {
  const projectName = useStudioStore((state) => state.activeProject?.project.name ?? null);
  return (
    <div className="flex min-w-0 items-center gap-2.5">
      <img
        src={APP_ICON_SRC}
        alt="Lumacrest"
        draggable={false}
        className="shrink-0 object-cover"
        style={{
          width: 32,
          height: 32,
          borderRadius: 9,
          border: "2px solid var(--ink-border)",
          boxShadow: "2.5px 2.5px 0px var(--pop-magenta)",
        }}
      />
      <span
        className="shrink-0 rounded-md px-2.5 py-0.5 text-[11px] font-black"
        style={{ ...CHIP, background: "var(--pop-yellow)" }}
      >
        RAR! IZezuv
      </span>
      {projectName !== null && (
        <>
          <span aria-hidden="true" className="text-[14px] font-black" style={{ color: "var(--pop-magenta)" }}>
            /
          </span>
          <span
            title={projectName}
            className="min-w-0 truncate rounded-md px-2.5 py-0.5 text-[11px] font-black"
            style={{ ...CHIP, background: "var(--pop-cyan)", maxWidth: 240 }}
          >
            {projectName}
          </span>
        </>
      )}
    </div>
  );
}

function KeyAccess() {
  const configured = useStudioStore((state) => state.apiKey.configured);
  const openKieKeySetupGuarded = useStudioStore((state) => state.openKieKeySetupGuarded);
  if (!configured) {
    return (
      <button
        type="button"
        className="pop-btn lc-cyan-chip flex cursor-pointer items-center gap-1.5 rounded-lg px-3 py-1.5 font-black"
        onClick={openKieKeySetupGuarded}
      >
        <KeyRound size={14} strokeWidth={2.5} aria-hidden="true" />
        配置 Kie 算力 Key
      </button>
    );
  }
  return <CreditsBox onChangeKey={openKieKeySetupGuarded} />;
}

function CreditsBox({ onChangeKey }: { onChangeKey(): void }) {
  const credits = useStudioStore((state) => state.credits);
  const loading = useStudioStore((state) => state.creditsLoading);
  const refreshCredits = useStudioStore((state) => state.refreshCredits);
  return (
    <div
      className="flex items-center gap-1.5 rounded-lg px-2.5 py-1 font-bold"
      style={{
        border: "2px solid var(--border-subtle)",
        background: "var(--bg-input)",
        boxShadow: "2.5px 2.5px 0px var(--ink-border)",
      }}
    >
      <Zap size={13} strokeWidth={2.5} color="var(--pop-magenta)" fill="var(--pop-magenta)" aria-hidden="true" />
      <span className="opacity-80">Kie 积分:</span>
      <span className="lc-amber-text font-black">
        {creditsText(credits)}
      </span>
      <button
        type="button"
        title="刷新剩余积分"
        aria-label="刷新剩余积分"
        className={`flex cursor-pointer items-center ${loading ? "lc-amber-text" : ""}`}
        onClick={() => void refreshCredits()}
      >
        <RefreshCw
          size={12}
          strokeWidth={2.5}
          aria-hidden="true"
          className={loading ? "animate-spin" : "opacity-75"}
        />
      </button>
      <button
        type="button"
        className="lc-subtle-btn cursor-pointer rounded px-1.5 py-0.5 text-[11px] font-extrabold"
        onClick={onChangeKey}
      >
        换Key
      </button>
    </div>
  );
}

function ThemeToggle() {
  const dark = useStudioStore((state) => state.settings.theme === "dark");
  const toggleTheme = useStudioStore((state) => state.toggleTheme);
  return (
    <button
      type="button"
      title={THEME_TOGGLE_TIP}
      aria-label={THEME_TOGGLE_TIP}
      className="pop-btn flex cursor-pointer items-center rounded-lg p-2"
      style={
        dark
          ? { background: "var(--pop-yellow)", color: "#111111" }
          : { background: "var(--bg-surface-elevated)", color: "var(--text-primary)" }
      }
      onClick={() => void toggleTheme()}
    >
      {dark ? (
        <Sun size={16} strokeWidth={2.5} aria-hidden="true" />
      ) : (
        <Moon size={16} strokeWidth={2.5} aria-hidden="true" />
      )}
    </button>
  );
}

function UpdateChip() {
  const version = useStudioStore((state) => state.availableUpdate?.version ?? null);
  const setSettingsModalOpen = useStudioStore((state) => state.setSettingsModalOpen);
  if (version === null) return null;
  return (
    <button
      type="button"
      title={updateChipTip(version)}
      className="lc-amber-chip flex cursor-pointer items-center gap-1.5 rounded-xl px-2.5 py-1 font-bold"
      onClick={() => setSettingsModalOpen(true)}
    >
      <CircleArrowUp size={14} strokeWidth={2.5} aria-hidden="true" />
      {updateChipLabel(version)}
    </button>
  );
}

function SettingsButton() {
  const setSettingsModalOpen = useStudioStore((state) => state.setSettingsModalOpen);
  return (
    <button
      type="button"
      title="网络代理、自动导出"
      aria-label="设置"
      className="pop-btn lc-cyan-chip flex cursor-pointer items-center gap-1.5 rounded-lg px-2.5 py-1.5 font-black"
      onClick={() => setSettingsModalOpen(true)}
    >
      <Settings size={14} strokeWidth={2.5} aria-hidden="true" />
      <span className="hidden sm:inline">设置</span>
    </button>
  );
}
