// Removing cards from the open canvas. A generator or result card is marked as deleted before the
// backend is asked, so pushed updates that arrive meanwhile cannot bring it back; a refusal takes
// the mark back.

import { withId, withoutId } from "./idSets";
import { changeOpenProject, openProjectId, showFailure, type StoreContext } from "./storeContext";

export interface CardRemovalActions {
  removeGeneratorCard(cardId: string): Promise<void>;
  removeResultCard(resultCardId: string): Promise<void>;
  removeImageCard(imageCardId: string): Promise<void>;
}

export function createCardRemovalSlice(ctx: StoreContext): CardRemovalActions {
  const { client, set, get } = ctx;

  function changeOpen(change: Parameters<typeof changeOpenProject>[2]): void {
    set((state) => {
      const projectId = openProjectId(state);
      return projectId === null ? state : changeOpenProject(state, projectId, change);
    });
  }

  return {
    async removeGeneratorCard(cardId) {
      set((state) => ({ deletedGeneratorCardIds: withId(state.deletedGeneratorCardIds, cardId) }));
      try {
        await client.deleteGeneratorCard(cardId);
      } catch (error) {
        set((state) => ({ deletedGeneratorCardIds: withoutId(state.deletedGeneratorCardIds, cardId) }));
        showFailure(ctx, error);
        return;
      }
      changeOpen((snapshot) => ({
        ...snapshot,
        generatorCards: snapshot.generatorCards.filter((card) => card.id !== cardId),
        resultCards: snapshot.resultCards.filter((card) => card.generatorCardId !== cardId),
      }));
    },
    async removeResultCard(resultCardId) {
      set((state) => ({ deletedResultCardIds: withId(state.deletedResultCardIds, resultCardId) }));
      try {
        await client.deleteResultCard(resultCardId);
      } catch (error) {
        set((state) => ({ deletedResultCardIds: withoutId(state.deletedResultCardIds, resultCardId) }));
        showFailure(ctx, error);
        return;
      }
      changeOpen((snapshot) => ({
        ...snapshot,
        resultCards: snapshot.resultCards.filter((card) => card.id !== resultCardId),
      }));
      get().pushToast("info", "已从当前画布移除结果卡（原图仍保留在历史成片库）");
    },
    async removeImageCard(imageCardId) {
      try {
        await client.deleteCanvasImageCard(imageCardId);
      } catch (error) {
        showFailure(ctx, error);
        return;
      }
      changeOpen((snapshot) => ({
        ...snapshot,
        imageCards: snapshot.imageCards.filter((card) => card.id !== imageCardId),
      }));
    },
  };
}
