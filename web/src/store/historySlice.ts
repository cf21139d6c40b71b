// The history gallery shown by the history drawer.

import { changeOpenProject, openProjectId, showFailure, type StoreContext } from "./storeContext";

export interface HistoryActions {
  loadHistoryGallery(aspectRatio?: string | null, projectId?: string | null, searchQuery?: string | null): Promise<void>;
  permanentlyDeleteHistoryCover(historyId: string): Promise<void>;
}

export function createHistorySlice(ctx: StoreContext): HistoryActions {
  const { client, set, get } = ctx;
  return {
    async loadHistoryGallery(aspectRatio, projectId, searchQuery) {
      try {
        const covers = await client.listHistoryCovers(aspectRatio ?? null, projectId ?? null, searchQuery ?? null);
        set({ historyCovers: covers });
      } catch (error) {
        showFailure(ctx, error);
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
