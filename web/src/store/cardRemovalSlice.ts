// Removing cards from the open canvas. A generator or result card is marked as deleted before the
// backend is asked, so pushed updates that arrive meanwhile cannot bring it back; a refusal takes
// the mark back. Each removal tells whether it happened, so the confirmation's summary counts
// only the cards that are really gone.

import { withId, withoutId } from "./idSets";
import { changeOpenProject, openProjectId, showFailure, type StoreContext } from "./storeContext";

export interface CardRemovalActions {
  removeGeneratorCard(cardId: string): Promise<boolean>;
  removeResultCard(resultCardId: string): Promise<boolean>;
  removeImageCard(imageCardId: string): Promise<boolean>;
  // Removes the cards waiting in the delete confirmation.
  confirmDeleteCards(): Promise<void>;
}

function distinct(ids: readonly string[]): string[] {
  return [...new Set(ids)];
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
        return false;
      }
      changeOpen((snapshot) => ({
        ...snapshot,
        generatorCards: snapshot.generatorCards.filter((card) => card.id !== cardId),
        resultCards: snapshot.resultCards.filter((card) => card.generatorCardId !== cardId),
      }));
      return true;
    },
    async removeResultCard(resultCardId) {
      set((state) => ({ deletedResultCardIds: withId(state.deletedResultCardIds, resultCardId) }));
      try {
        await client.deleteResultCard(resultCardId);
      } catch (error) {
        set((state) => ({ deletedResultCardIds: withoutId(state.deletedResultCardIds, resultCardId) }));
        showFailure(ctx, error);
        return false;
      }
      changeOpen((snapshot) => ({
        ...snapshot,
        resultCards: snapshot.resultCards.filter((card) => card.id !== resultCardId),
      }));
      get().pushToast("info", "已从当前画布移除结果卡（原图仍保留在历史成片库）");
      return true;
    },
    async removeImageCard(imageCardId) {
      try {
        await client.deleteCanvasImageCard(imageCardId);
      } catch (error) {
        showFailure(ctx, error);
        return false;
      }
      changeOpen((snapshot) => ({
        ...snapshot,
        imageCards: snapshot.imageCards.filter((card) => card.id !== imageCardId),
      }));
      return true;
    },
    async confirmDeleteCards() {
      const targets = get().pendingDeleteTargets;
      if (targets.length === 0) return;
      // The dialog closes as soon as the deletion starts.
      set({ pendingDeleteTargets: [] });
      const generatorIds = distinct(targets.filter((target) => target.kind === "generator").map((target) => target.id));
      const resultCardsBefore = get().activeProject?.resultCards ?? [];

      // One after another: each removal reports its own failure and the next one still follows.
      const removedGenerators = new Set<string>();
      for (const id of generatorIds) {
        if (await get().removeGeneratorCard(id)) removedGenerators.add(id);
      }
      if (removedGenerators.size === 1) {
        get().pushToast("info", "已删除生成器卡（历史成片库中的原图不会受影响）");
      } else if (removedGenerators.size > 1) {
        get().pushToast("info", `已删除 ${removedGenerators.size} 张生成器卡（历史成片库原图不受影响）`);
      }

      // A result card whose generator card was removed went with it; one whose generator card
      // stayed (the removal was refused) is still on the canvas and is removed on its own.
      const wentWithGenerator = (id: string) =>
        resultCardsBefore.some((card) => card.id === id && removedGenerators.has(card.generatorCardId));
      for (const target of targets) {
        if (target.kind !== "result" || wentWithGenerator(target.id)) continue;
        await get().removeResultCard(target.id);
      }

      let removedImages = 0;
      for (const target of targets) {
        if (target.kind !== "image") continue;
        if (await get().removeImageCard(target.id)) removedImages += 1;
      }
      if (removedImages === 1) {
        get().pushToast("info", "已从画布移除图片卡（不会删除电脑原图文件）");
      } else if (removedImages > 1) {
        get().pushToast("info", `已从画布移除 ${removedImages} 张图片卡（不会删除电脑原图文件）`);
      }
    },
  };
}
