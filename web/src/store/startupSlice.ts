// Start-up: subscribing to the backend's pushed events, loading the built-in catalog and the
// start-up payload, and publishing them in one step. Events pushed while the run loads are kept
// in the run's buffers and applied exactly once: cards of the opening project are merged into the
// loaded snapshot, covers are replayed after publication, cards of other projects are dropped.

import { normalizeError } from "../api/errors";
import { isProjectSnapshot, isResultCard, requireReply } from "../api/replyShapes";
import type { Unsubscribe } from "../api/studioClient";
import type { HistoryCoverAddedEvent, ResultCard } from "../api/types";
import { EMPTY_ID_SET } from "./idSets";
import { refreshProjectCounts } from "./projectCounts";
import { mergeResultCardLists } from "./resultCardMerge";
import type { StoreContext } from "./storeContext";
import { applyTheme } from "./theme";

export const SILENT_UPDATE_CHECK_DELAY_MS = 3000;

export interface StartupActions {
  // Starts a run unless one is pending (then that run is returned); `force` always starts anew.
  initStudio(force?: boolean): Promise<void>;
}

interface StartupRun {
  id: number;
  // False until the run has published its state; events are buffered until then.
  ready: boolean;
  // False once the run's subscriptions were removed; their late events are ignored.
  listening: boolean;
  cards: ResultCard[];
  covers: HistoryCoverAddedEvent[];
}

export function createStartupSlice(ctx: StoreContext): StartupActions {
  const { client, set, get, layoutHolds, deps } = ctx;
  // This store's own start-up bookkeeping, so every store starts without a run or a listener.
  let pendingRun: Promise<void> | null = null;
  let latestRunId = 0;
  let listeningRun: StartupRun | null = null;
  const subscriptions: Unsubscribe[] = [];

  function removeSubscriptions(): void {
    if (listeningRun) listeningRun.listening = false;
    listeningRun = null;
    for (const unsubscribe of subscriptions.splice(0)) void unsubscribe().catch(() => undefined);
  }

  // A pushed card the page could not draw is dropped: there is no flow to report it to.
  function receiveCard(run: StartupRun, card: ResultCard): void {
    if (!run.listening || !isResultCard(card)) return;
    if (run.ready) get().applyIncomingResultCardUpdate(card);
    else run.cards.push(card);
  }

  function receiveCover(run: StartupRun, event: HistoryCoverAddedEvent): void {
    if (!run.listening) return;
    if (run.ready) get().applyIncomingHistoryCoverAdded(event);
    else run.covers.push(event);
  }

  // Keeps a subscription for the run while it is the newest one; a run overtaken by a forced
  // re-run gives its subscription back at once, so at most one listener of each kind remains.
  function keep(run: StartupRun, unsubscribe: Unsubscribe): boolean {
    if (run.id !== latestRunId) {
      void unsubscribe().catch(() => undefined);
      return false;
    }
    subscriptions.push(unsubscribe);
    return true;
  }

  async function start(run: StartupRun): Promise<void> {
    const current = () => run.id === latestRunId;
    set({ initError: null });
    removeSubscriptions();
    listeningRun = run;
    try {
      // Both subscriptions exist before anything is loaded, so no pushed event is lost.
      if (!keep(run, await client.onResultCardUpdated((card) => receiveCard(run, card)))) return;
      if (!keep(run, await client.onHistoryCoverAdded((event) => receiveCover(run, event)))) return;
      const catalog = await deps.loadBuiltinCatalog();
      if (!current()) return;
      const payload = await client.bootstrap();
      if (!current()) return;

      applyTheme(payload.settings.theme);
      const state = get();
      let snapshot = requireReply(payload.activeProject, isProjectSnapshot);
      const projectId = snapshot.project.id;
      const buffered = run.cards.filter((card) => card.projectId === projectId);
      if (buffered.length > 0) {
        const resultCards = mergeResultCardLists(snapshot.resultCards, buffered, {
          deletedResultCardIds: state.deletedResultCardIds,
          deletedGeneratorCardIds: state.deletedGeneratorCardIds,
          heldPositions: layoutHolds.positionsFor(projectId),
        });
        snapshot = { ...snapshot, resultCards };
      }
      run.cards = [];

      // From here on events are applied as they come; nothing can arrive between the two steps.
      run.ready = true;
      set({
        ready: true,
        initError: null,
        workflows: catalog.workflows,
        templateGroups: payload.templateLibrary.groups,
        templates: payload.templateLibrary.templates,
        productLogos: payload.productLogos,
        apiKey: payload.apiKey,
        settings: payload.settings,
        personas: payload.personas,
        projects: refreshProjectCounts(payload.projects, snapshot),
        activeProject: snapshot,
        deletedResultCardIds: EMPTY_ID_SET,
        deletedGeneratorCardIds: EMPTY_ID_SET,
        notifiedHistoryCoverIds: EMPTY_ID_SET,
      });
      for (const event of run.covers.splice(0)) get().applyIncomingHistoryCoverAdded(event);
    } catch (error) {
      if (!current()) return;
      // The error screen shows the message; a start-up failure never shows a toast.
      removeSubscriptions();
      set({ initError: normalizeError(error).message, ready: false });
      return;
    }

    try {
      set({ appVersion: await client.getAppVersion() });
    } catch {
      // The version shown stays as it was.
    }
    if (current() && client.isDesktop()) {
      setTimeout(() => void get().checkForUpdates(true), SILENT_UPDATE_CHECK_DELAY_MS);
    }
  }

  return {
    initStudio(force = false) {
      if (pendingRun && !force) return pendingRun;
      latestRunId += 1;
      const run: StartupRun = { id: latestRunId, ready: false, listening: true, cards: [], covers: [] };
      const promise = start(run).finally(() => {
        if (pendingRun === promise) pendingRun = null;
      });
      pendingRun = promise;
      return promise;
    },
  };
}
