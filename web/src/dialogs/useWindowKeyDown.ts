// A key listener on the whole window for as long as `enabled` holds; the handler may change on
// every render without the listener being replaced.

import { useEffect, useRef } from "react";

export function useWindowKeyDown(handler: (event: KeyboardEvent) => void, enabled: boolean): void {
  const latest = useRef(handler);
  useEffect(() => {
    latest.current = handler;
  });
  useEffect(() => {
    if (!enabled) return;
    const listener = (event: KeyboardEvent) => latest.current(event);
    window.addEventListener("keydown", listener);
    return () => window.removeEventListener("keydown", listener);
  }, [enabled]);
}
