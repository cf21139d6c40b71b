// One subscription to the shell's file-drop events while the app root is mounted. A subscription
// that completes after the root went away is ended at once, and events after that are ignored.

import { useEffect } from "react";
import { commandClient } from "../api/commandClient";
import type { Unsubscribe } from "../api/studioClient";
import { useStudioStore } from "../store/useStudioStore";
import { pageNativeDropDeps, routeNativeFileDrop } from "./nativeDropRouting";

function endQuietly(unsubscribe: Unsubscribe): void {
  void unsubscribe().catch(() => undefined);
}

export function useNativeFileDropRouting(): void {
  useEffect(() => {
    let mounted = true;
    let unsubscribe: Unsubscribe | null = null;
    const deps = pageNativeDropDeps(() => useStudioStore.getState());
    commandClient
      .onNativeFileDrop((payload) => {
        if (mounted) routeNativeFileDrop(payload, deps);
      })
      .then(
        (end) => {
          if (mounted) unsubscribe = end;
          else endQuietly(end);
        },
        () => {
          // Without the subscription the page still takes drops of its own drag events.
        },
      );
    return () => {
      mounted = false;
      if (unsubscribe) endQuietly(unsubscribe);
    };
  }, []);
}
