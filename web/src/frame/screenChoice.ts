// Which of the three screens the page shows. A start-up error comes first, so a failed start-up
// shows the error screen although the studio is not ready, and a forced restart (which clears the
// error) shows the loading screen until it ends.

import type { StudioState } from "../store/studioState";

export type StudioScreen = "error" | "main" | "loading";

export function selectScreen(state: Pick<StudioState, "initError" | "ready">): StudioScreen {
  if (state.initError) return "error";
  return state.ready ? "main" : "loading";
}
