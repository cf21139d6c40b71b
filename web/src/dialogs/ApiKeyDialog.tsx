// Entering, verifying and clearing the service's API key. The typed text lives here, so a dialog
// closed halfway shows it again when it reopens; once a save succeeds it is cleared, and the page
// keeps only the masked form the store holds.

import { ExternalLink, KeyRound, ShieldCheck, Trash2 } from "lucide-react";
import { useRef, useState, type FormEvent, type RefObject } from "react";
import { commandClient } from "../api/commandClient";
import { normalizeError } from "../api/errors";
import { selectIsTopmostLayer } from "../frame/modalLayers";
import { trimUnicodeWhitespace } from "../rules/unicodeWhitespace";
import { useStudioStore } from "../store/useStudioStore";
import { addressWithoutScheme, KIE_API_KEY_PAGE_URL } from "./kieKeyPage";
import { ModalFrame } from "./ModalFrame";
import { useWindowKeyDown } from "./useWindowKeyDown";

const selectIsTopmost = selectIsTopmostLayer("apiKey");

const GUIDE_STEPS = [
  "打开 Kie.ai 官网注册登录并充值积分；",
  "进入控制台「API Keys」页面，新建并复制一串 API Key；",
  "粘贴至下方输入框保存（安全加密存储于系统钥匙串，直连官方接口）。",
];

export function ApiKeyDialog() {
  const open = useStudioStore((state) => state.kieKeyModalOpen);
  const holding = useStudioStore(selectIsTopmost);
  const setKieKeyModalOpen = useStudioStore((state) => state.setKieKeyModalOpen);
  const [typed, setTyped] = useState("");
  const inputRef = useRef<HTMLInputElement>(null);
  const close = () => setKieKeyModalOpen(false);

  useWindowKeyDown((event) => {
    if (event.key !== "Escape" || event.isComposing) return;
    event.preventDefault();
    close();
  }, open && holding);

  if (!open) return null;
  return (
    <ModalFrame
      maxWidth={512}
      holding={holding}
      initialFocus={inputRef}
      header={{
        title: "配置 Kie.ai 官方算力 API Key",
        icon: <KeyRound size={16} strokeWidth={2.75} aria-hidden="true" />,
        background: "var(--pop-cyan)",
        ink: "#111111",
        closeLabel: "关闭算力Key配置窗口",
        onClose: close,
      }}
    >
      <ApiKeyForm inputRef={inputRef} typed={typed} onTypedChange={setTyped} />
    </ModalFrame>
  );
}

interface ApiKeyFormProps {
  inputRef: RefObject<HTMLInputElement | null>;
  typed: string;
  onTypedChange(text: string): void;
}

function ApiKeyForm({ inputRef, typed, onTypedChange }: ApiKeyFormProps) {
  const apiKey = useStudioStore((state) => state.apiKey);
  const creditsLoading = useStudioStore((state) => state.creditsLoading);
  const saveKieKey = useStudioStore((state) => state.saveKieKey);
  const clearKieKey = useStudioStore((state) => state.clearKieKey);
  const blank = trimUnicodeWhitespace(typed) === "";

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (blank || creditsLoading) return;
    // Sent as typed: the backend trims it.
    if (await saveKieKey(typed)) onTypedChange("");
  };

  return (
    <div className="flex flex-col gap-4 p-6 text-[12px]">
      <KeyGuide />
      {apiKey.configured && (
        <div className="lc-emerald-chip flex items-center justify-between gap-3 rounded-lg px-3 py-2 font-bold">
          <span className="min-w-0 break-all">当前已绑 Key：{apiKey.maskedKey ?? ""}</span>
          <button
            type="button"
            className="lc-danger-text flex shrink-0 cursor-pointer items-center gap-1 font-black hover:underline"
            onClick={() => void clearKieKey()}
          >
            <Trash2 size={13} strokeWidth={2.5} aria-hidden="true" />
            清除
          </button>
        </div>
      )}
      <form className="flex flex-col gap-2.5" onSubmit={(event) => void submit(event)}>
        <input
          ref={inputRef}
          type="password"
          aria-label="Kie.ai API Key"
          autoComplete="off"
          spellCheck={false}
          className="pop-input w-full rounded-lg px-3 py-2.5 font-mono text-[12px] font-bold outline-none"
          placeholder="粘贴你的 Kie.ai Bearer API Key…"
          value={typed}
          onChange={(event) => onTypedChange(event.target.value)}
        />
        <div className="flex items-center justify-between gap-3">
          <span className="flex items-center gap-1.5 text-[11px] font-bold opacity-70">
            <ShieldCheck size={13} strokeWidth={2.5} aria-hidden="true" />
            严格仅存入本机系统钥匙串
          </span>
          <button
            type="submit"
            className="pop-btn lc-cyan-chip shrink-0 cursor-pointer rounded-lg px-3.5 py-1.5 text-[12px] font-black disabled:cursor-not-allowed disabled:opacity-60"
            disabled={creditsLoading || blank}
          >
            {creditsLoading ? "正在验证并查积分…" : "验证并保存 Key"}
          </button>
        </div>
      </form>
    </div>
  );
}

function KeyGuide() {
  const pushToast = useStudioStore((state) => state.pushToast);
  const setKieKeyModalOpen = useStudioStore((state) => state.setKieKeyModalOpen);
  const setSettingsModalOpen = useStudioStore((state) => state.setSettingsModalOpen);

  const openKeyPage = () => {
    commandClient.openExternalUrl(KIE_API_KEY_PAGE_URL).catch((error) => {
      pushToast("error", normalizeError(error).message);
    });
  };
  const openProxySettings = () => {
    setKieKeyModalOpen(false);
    setSettingsModalOpen(true);
  };

  return (
    <div className="flex flex-col gap-2 rounded-xl px-4 py-3" style={{ background: "var(--bg-input)" }}>
      <p className="lc-amber-text font-bold">30 秒获取专属算力 Key（按实际出图直接消费，零中间商差价）：</p>
      <ol className="list-decimal pl-4 text-[11px] leading-relaxed opacity-85">
        {GUIDE_STEPS.map((step) => (
          <li key={step}>{step}</li>
        ))}
      </ol>
      <div className="flex flex-wrap items-center justify-between gap-2 text-[11px]">
        <button
          type="button"
          className="lc-cyan-text flex cursor-pointer items-center gap-1 font-bold hover:underline"
          onClick={openKeyPage}
        >
          <ExternalLink size={12} strokeWidth={2.5} aria-hidden="true" />
          {`用浏览器打开 ${addressWithoutScheme(KIE_API_KEY_PAGE_URL)}`}
        </button>
        <button type="button" className="cursor-pointer underline opacity-75" onClick={openProxySettings}>
          国内连不上？配置系统/本地代理
        </button>
      </div>
    </div>
  );
}
