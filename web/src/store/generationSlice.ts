// Dispatching a generator card's batch and retrying one failed result card. One dispatch per
// generator card and one retry per result card are in flight at a time; a second request while
// one runs is ignored. Replies go through the result-card merge rule, so they may meet pushed
// updates of the same cards in any order.

import { normalizeError } from "../api/errors";
import { isDispatchBatchResponse, isResultCard, requireReply } from "../api/replyShapes";
import type { GeneratorCardParams } from "../api/types";
import { hasId, withId, withoutId } from "./idSets";
import { rememberRatios } from "./ratioMemory";
import { mergeResultCardLists } from "./resultCardMerge";
import { changeOpenProject, openProjectId, showFailure, type StoreContext } from "./storeContext";
import type { StudioState } from "./studioState";

export interface GenerationActions {
  triggerBatchGeneration(cardId: string, workflowId: string, params: GeneratorCardParams): Promise<void>;
  retrySingleResultCard(resultCardId: string): Promise<void>;
}

function paramsOf(state: StudioState, cardId: string): GeneratorCardParams | undefined {
  return state.activeProject?.generatorCards.find((card) => card.id === cardId)?.params;
}

export function createGenerationSlice(ctx: StoreContext): GenerationActions {
  const { client, set, get, layoutHolds } = ctx;

  return {
    async triggerBatchGeneration(cardId, workflowId, params) {
      const before = get();
      if (hasId(before.submittingCardIds, cardId)) return;
      if (!before.apiKey.configured) {
        set({ kieKeyModalOpen: true });
        return;
      }
      const projectId = openProjectId(before);
      if (projectId === null) return;
      // The card's parameters as they were when the batch went out: an edit made while the
      // dispatch runs replaces them, and that later edit must stay on the card.
      const paramsWhenSent = paramsOf(before, cardId);
      set((state) => ({ submittingCardIds: withId(state.submittingCardIds, cardId) }));
      try {
        const response = requireReply(await client.dispatchBatch(cardId, workflowId, params), isDispatchBatchResponse);
        set((state) => {
          const settings = rememberRatios(state.settings, params.aspectRatios);
          const cardChange = changeOpenProject(state, projectId, (snapshot) => {
            const unedited = paramsOf(state, cardId) === paramsWhenSent;
            const generatorCards = unedited
              ? snapshot.generatorCards.map((card) => (card.id === cardId ? { ...card, workflowId, params } : card))
              : snapshot.generatorCards;
            const resultCards = mergeResultCardLists(snapshot.resultCards, response.resultCards, {
              deletedResultCardIds: state.deletedResultCardIds,
              deletedGeneratorCardIds: state.deletedGeneratorCardIds,
              heldPositions: layoutHolds.positionsFor(projectId),
            });
            return { ...snapshot, generatorCards, batches: [...snapshot.batches, response.batch], resultCards };
          });
          return cardChange === state ? { settings } : { ...cardChange, settings };
        });
        get().pushToast("info", `已并发提交 ${response.resultCards.length} 个尺寸生图任务（${params.qualityTier}）`);
      } catch (error) {
        if (normalizeError(error).code === "API_KEY_MISSING") set({ kieKeyModalOpen: true });
        showFailure(ctx, error);
      } finally {
        set((state) => ({ submittingCardIds: withoutId(state.submittingCardIds, cardId) }));
      }
    },
    async retrySingleResultCard(resultCardId) {
      if (hasId(get().retryingCardIds, resultCardId)) return;
      set((state) => ({ retryingCardIds: withId(state.retryingCardIds, resultCardId) }));
      try {
        const card = requireReply(await client.retryResultCard(resultCardId), isResultCard);
        get().applyIncomingResultCardUpdate(card);
        get().pushToast("info", `正在重试 ${card.aspectRatio} 尺寸任务…`);
      } catch (error) {
        showFailure(ctx, error);
      } finally {
        set((state) => ({ retryingCardIds: withoutId(state.retryingCardIds, resultCardId) }));
      }
    },
  };
}
