// The settings: proxy mode and connectivity test, the auto-export folder, the version and the
// self-update. There is no save button: every control saves at once, through one writer, so saves
// go out one after another and each carries every change asked so far. The last test result stays
// while the dialog is closed and opened again.

import { useState } from "react";
import { commandClient } from "../api/commandClient";
import { normalizeError } from "../api/errors";
import type { ConnectivityProbeResult } from "../api/types";
import { selectIsTopmostLayer } from "../frame/modalLayers";
import { useStudioStore } from "../store/useStudioStore";
import { AutoExportSection } from "./AutoExportSection";
import { ModalFrame } from "./ModalFrame";
import { NetworkSection } from "./NetworkSection";
import { createSettingsWriter } from "./settingsWriter";
import { UpdateSection } from "./UpdateSection";
import { useWindowKeyDown } from "./useWindowKeyDown";

const selectIsTopmost = selectIsTopmostLayer("settings");

export function SettingsDialog() {
  const open = useStudioStore((state) => state.settingsModalOpen);
  const holding = useStudioStore(selectIsTopmost);
  const setSettingsModalOpen = useStudioStore((state) => state.setSettingsModalOpen);
  const pushToast = useStudioStore((state) => state.pushToast);
  const [writer] = useState(() =>
    createSettingsWriter({
      stored: () => useStudioStore.getState().settings,
      save: (settings) => useStudioStore.getState().updateSettings(settings),
    }),
  );
  const [result, setResult] = useState<ConnectivityProbeResult | null>(null);
  const [testing, setTesting] = useState(false);
  const close = () => setSettingsModalOpen(false);

  useWindowKeyDown((event) => {
    if (event.key !== "Escape" || event.isComposing) return;
    event.preventDefault();
    close();
  }, open && holding);

  const testConnection = async () => {
    if (testing) return;
    const { proxyMode, manualProxyUrl } = writer.intended();
    setTesting(true);
    try {
      setResult(await commandClient.testConnectivity(proxyMode, manualProxyUrl));
    } catch (error) {
      const { message } = normalizeError(error);
      setResult({ reachable: false, latencyMs: 0, statusCode: null, detail: message });
      pushToast("error", message);
    } finally {
      setTesting(false);
    }
  };

  if (!open) return null;
  return (
    <ModalFrame
      maxWidth={512}
      holding={holding}
      header={{
        title: "系统设置 · 国内网络",
        background: "var(--modal-header-bg)",
        ink: "var(--modal-header-ink)",
        closeLabel: "关闭设置窗口",
        onClose: close,
      }}
    >
      <div className="flex max-h-[80vh] flex-col gap-5 overflow-y-auto p-6 text-[12px]">
        <NetworkSection
          writer={writer}
          result={result}
          testing={testing}
          onTest={() => void testConnection()}
          onModeChosen={() => setResult(null)}
        />
        <AutoExportSection writer={writer} />
        <UpdateSection />
      </div>
    </ModalFrame>
  );
}
