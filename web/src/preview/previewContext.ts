// What every family of the preview backend works on: the workspace, the clock and the handlers of
// the two pushed events.

import type { HistoryCoverAddedEvent, ResultCard } from "../api/types";
import type { PreviewWorkspace } from "./demoWorkspace";
import type { PreviewClock } from "./previewClock";

export interface PreviewContext {
  workspace: PreviewWorkspace;
  clock: PreviewClock;
  listeners: Set<(card: ResultCard) => void>;
  historyListeners: Set<(event: HistoryCoverAddedEvent) => void>;
}
