// The history gallery shown by the history drawer, and the covers the backend pushes as
// generations finish.

import type { HistoryCoverAddedEvent } from "../api/types";
import { hasId, withId } from "./idSets";
import { changeOpenProject, openProjectId, showFailure, type StoreContext } from "./storeContext";

export interface HistoryActions {
  loadHistoryGallery(aspectRatio?: string | null, projectId?: string | null, searchQuery?: string | null): Promise<void>;
  applyIncomingHistoryCoverAdded(event: HistoryCoverAddedEvent): void;
  permanentlyDeleteHistoryCover(historyId: string): Promise<void>;
}

interface HistoryFilters {
  aspectRatio: string | null;
  projectId: string | null;
  searchQuery: string | null;
}

export function createHistorySlice(ctx: StoreContext): HistoryActions {
  const { client, set, get } = ctx;
  // The filters of the gallery's last load: a pushed cover reloads the gallery with them, so the
  // drawer keeps listing what its filters ask for.
  let lastFilters: HistoryFilters = { aspectRatio: null, projectId: null, searchQuery: null };
  // Filters and search change faster than replies come back: only the newest load may fill the
  // gallery, so a late reply to older filters never overwrites a newer one. A failure is always
  // shown, as with project loads.
  let loadCounter = 0;

  return {
    async loadHistoryGallery(aspectRatio, projectId, searchQuery) {
      const filters = { aspectRatio: aspectRatio ?? null, projectId: projectId ?? null, searchQuery: searchQuery ?? null };
      lastFilters = filters;
      const ticket = ++loadCounter;
      try {
        const covers = await client.listHistoryCovers(filters.aspectRatio, filters.projectId, filters.searchQuery);
        if (ticket === loadCounter) set({ historyCovers: covers });
      } catch (error) {
        showFailure(ctx, error);
      }
    },
    applyIncomingHistoryCoverAdded(event) {
      const { cover } = event;
      const seen = hasId(get().notifiedHistoryCoverIds, cover.id);
      const warning = event.exportWarning || cover.exportWarning || null;
      set((state) => ({
        notifiedHistoryCoverIds: withId(state.notifiedHistoryCoverIds, cover.id),
        historyCovers: state.historyCovers.some((held) => held.id === cover.id)
          ? state.historyCovers
          : [cover, ...state.historyCovers],
      }));
      // The backend's auto-export warning, shown once per cover.
      if (!seen && warning) get().pushToast("error", warning);
      if (get().activeRailTab === "history") {
        void get().loadHistoryGallery(lastFilters.aspectRatio, lastFilters.projectId, lastFilters.searchQuery);
      }
    },
    async permanentlyDeleteHistoryCover(historyId) {
      try {
        const clearedIds = await client.deleteHistoryCover(historyId);
        const cleared = new Set(clearedIds);
        set((state) => {
          const historyCovers = state.historyCovers.filter((cover) => cover.id !== historyId);
          const projectId = openProjectId(state);
          if (projectId === null) return { historyCovers };
          // A card that points at the cover loses its file even when the backend's list omits it.
          const cardChange = changeOpenProject(state, projectId, (snapshot) => {
            let changed = false;
            const resultCards = snapshot.resultCards.map((card) => {
              const pointsAtCover = cleared.has(card.id) || card.historyCoverId === historyId;
              if (!pointsAtCover || card.localFilePath === null) return card;
              changed = true;
              return { ...card, localFilePath: null };
            });
            return changed ? { ...snapshot, resultCards } : snapshot;
          });
          return cardChange === state ? { historyCovers } : { ...cardChange, historyCovers };
        });
        get().pushToast("info", "已从历史成片库及本机磁盘彻底清理该图片");
      } catch (error) {
        showFailure(ctx, error);
      }
    },
  };
}
