// The manual proxy address. While the user edits it the field shows its own draft, saved a short
// quiet time after the last keystroke, when the field loses the focus, on Enter and when the field
// goes away. While a save is unanswered each keystroke goes into the save that follows it, so that
// save carries the latest draft, and replies to earlier saves never replace what is being typed.
// Once the field is left and its saves are answered it shows the stored address again.

import { useEffect, useRef, useState } from "react";
import type { SettingsWriter } from "./settingsWriter";

export const PROXY_SAVE_QUIET_MS = 400;

export interface ProxyAddressFieldProps {
  stored: string;
  writer: SettingsWriter;
}

export function ProxyAddressField({ stored, writer }: ProxyAddressFieldProps) {
  // null while the field shows the stored address.
  const [draft, setDraft] = useState<string | null>(null);
  const latestDraft = useRef<string | null>(null);
  const lastWritten = useRef<string | null>(null);
  const focused = useRef(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const flush = () => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
    const value = latestDraft.current;
    if (value === null || value === lastWritten.current) return;
    lastWritten.current = value;
    void writer.write({ manualProxyUrl: value });
  };

  // The field can go away mid-edit (the dialog closes, the mode changes): what was typed is saved.
  const flushOnUnmount = useRef(flush);
  useEffect(() => {
    flushOnUnmount.current = flush;
  });
  useEffect(() => () => flushOnUnmount.current(), []);

  const startEditing = () => {
    focused.current = true;
    if (latestDraft.current !== null) return;
    latestDraft.current = stored;
    lastWritten.current = stored;
    setDraft(stored);
  };

  const edit = (value: string) => {
    latestDraft.current = value;
    setDraft(value);
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
    if (writer.addToNextSave({ manualProxyUrl: value })) lastWritten.current = value;
    else timer.current = setTimeout(flush, PROXY_SAVE_QUIET_MS);
  };

  const leave = () => {
    focused.current = false;
    flush();
    void writer.idle().then(() => {
      if (focused.current) return;
      latestDraft.current = null;
      setDraft(null);
    });
  };

  return (
    <input
      type="text"
      aria-label="手动本地代理地址"
      spellCheck={false}
      autoComplete="off"
      className="w-full rounded-lg border-2 border-[var(--border-subtle)] bg-[var(--bg-input)] px-3 py-2 font-mono text-[11px] outline-none focus:border-[var(--accent-amber)]"
      placeholder="例如：http://127.0.0.1:7890 或 socks5://127.0.0.1:7890"
      value={draft ?? stored}
      onFocus={startEditing}
      onChange={(event) => {
        if (!focused.current) startEditing();
        edit(event.target.value);
      }}
      onBlur={leave}
      onKeyDown={(event) => {
        if (event.key === "Enter" && !event.nativeEvent.isComposing) {
          event.preventDefault();
          flush();
        }
      }}
    />
  );
}
