// The backend's two generation events for a fake client: the store's subscriptions land in
// handler sets that a test pushes into and counts.

import type { HistoryCoverAddedEvent, ResultCard } from "../../api/types";
import type { FakeStudioClient } from "./fakeStudioClient";

export interface FakeEventHub {
  cardHandlers: Set<(card: ResultCard) => void>;
  coverHandlers: Set<(event: HistoryCoverAddedEvent) => void>;
  pushCard(card: ResultCard): void;
  pushCover(event: HistoryCoverAddedEvent): void;
}

export function installEventHub(client: FakeStudioClient): FakeEventHub {
  const cardHandlers = new Set<(card: ResultCard) => void>();
  const coverHandlers = new Set<(event: HistoryCoverAddedEvent) => void>();
  client.onResultCardUpdated.mockImplementation(async (handler) => {
    cardHandlers.add(handler);
    return async () => void cardHandlers.delete(handler);
  });
  client.onHistoryCoverAdded.mockImplementation(async (handler) => {
    coverHandlers.add(handler);
    return async () => void coverHandlers.delete(handler);
  });
  return {
    cardHandlers,
    coverHandlers,
    pushCard: (card) => [...cardHandlers].forEach((handler) => handler(card)),
    pushCover: (event) => [...coverHandlers].forEach((handler) => handler(event)),
  };
}
