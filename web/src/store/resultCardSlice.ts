// Result cards pushed by the backend (or returned by a retry), merged into the open project.

import type { ResultCard } from "../api/types";
import { hasId } from "./idSets";
import { mergeResultCardLists } from "./resultCardMerge";
import { changeOpenProject, type StoreContext } from "./storeContext";

export interface ResultCardActions {
  applyIncomingResultCardUpdate(card: ResultCard): void;
}

export function createResultCardSlice({ set, get, layoutHolds }: StoreContext): ResultCardActions {
  return {
    applyIncomingResultCardUpdate(card) {
      const before = get();
      if (hasId(before.deletedResultCardIds, card.id) || hasId(before.deletedGeneratorCardIds, card.generatorCardId)) {
        return;
      }
      set((state) =>
        changeOpenProject(state, card.projectId, (snapshot) => {
          const resultCards = mergeResultCardLists(snapshot.resultCards, [card], {
            deletedResultCardIds: state.deletedResultCardIds,
            deletedGeneratorCardIds: state.deletedGeneratorCardIds,
            heldPositions: layoutHolds.positionsFor(card.projectId),
          });
          return resultCards === snapshot.resultCards ? snapshot : { ...snapshot, resultCards };
        }),
      );
    },
  };
}
