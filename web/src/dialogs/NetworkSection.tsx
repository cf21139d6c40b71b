// How the studio reaches the service: the proxy mode, the manual proxy address and a test of the
// connection with the settings as they will stand once saved.

import { Globe, Wifi } from "lucide-react";
import type { ConnectivityProbeResult } from "../api/types";
import { useStudioStore } from "../store/useStudioStore";
import { ProxyAddressField } from "./ProxyAddressField";
import { SettingsSection } from "./SettingsSection";
import type { SettingsWriter } from "./settingsWriter";

export const PROXY_MODES: ReadonlyArray<{ mode: string; label: string }> = [
  { mode: "system", label: "跟随系统代理 (推荐)" },
  { mode: "direct", label: "强制直连" },
  { mode: "manual", label: "手动本地代理" },
];

export interface NetworkSectionProps {
  writer: SettingsWriter;
  result: ConnectivityProbeResult | null;
  testing: boolean;
  onTest(): void;
  onModeChosen(): void;
}

export function NetworkSection({ writer, result, testing, onTest, onModeChosen }: NetworkSectionProps) {
  const proxyMode = useStudioStore((state) => state.settings.proxyMode);
  const manualProxyUrl = useStudioStore((state) => state.settings.manualProxyUrl);

  return (
    <SettingsSection
      first
      icon={<Globe size={15} strokeWidth={2.5} color="var(--accent-cyan)" aria-hidden="true" />}
      heading="Kie.ai 网络连接与代理模式"
      aside={
        <button
          type="button"
          className="lc-cyan-chip flex shrink-0 cursor-pointer items-center gap-1.5 rounded-lg px-2.5 py-1 text-[11px] font-black disabled:cursor-not-allowed disabled:opacity-60"
          disabled={testing}
          onClick={onTest}
        >
          <Wifi size={13} strokeWidth={2.5} aria-hidden="true" />
          {testing ? "探测中…" : "测试 Kie.ai 连通性"}
        </button>
      }
    >
      <div className="grid grid-cols-3 gap-2">
        {PROXY_MODES.map(({ mode, label }) => {
          const current = mode === proxyMode;
          return (
            <button
              key={mode}
              type="button"
              aria-pressed={current}
              className={`cursor-pointer rounded-xl px-2 py-2 text-[11px] ${current ? "lc-amber-chip font-bold" : "lc-subtle-btn opacity-80"}`}
              onClick={() => {
                onModeChosen();
                void writer.write({ proxyMode: mode });
              }}
            >
              {label}
            </button>
          );
        })}
      </div>
      {proxyMode === "manual" && <ProxyAddressField stored={manualProxyUrl} writer={writer} />}
      {result && (
        <p
          role="status"
          className={`rounded-lg px-3 py-2 text-[11px] font-bold ${result.reachable ? "lc-emerald-chip" : "lc-danger-box"}`}
        >
          {result.detail}
        </p>
      )}
    </SettingsSection>
  );
}
