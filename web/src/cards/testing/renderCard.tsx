// Renders one card node on a real canvas component, on a store of the test's own with a fake
// client, so a case sees the card as the canvas draws it and the calls it makes.

import { render } from "@testing-library/react";
import { ReactFlow, ReactFlowProvider } from "@xyflow/react";
import type { CanvasImageCard, CanvasProjectSnapshot, GeneratorCard, ResultCard } from "../../api/types";
import type { CardNode } from "../../canvas/cardGraph";
import { setUpStore, type StoreUnderTest } from "../../store/testing/storeHarness";
import { CardServicesProvider } from "../cardServices";
import { nodeTypes } from "../nodeTypes";

// jsdom has no ResizeObserver, which the canvas component asks for when it mounts.
class NoResizeObserver {
  observe() {}
  unobserve() {}
  disconnect() {}
}
globalThis.ResizeObserver ??= NoResizeObserver as unknown as typeof ResizeObserver;

export type CardRecord =
  | { type: "generatorCard"; card: GeneratorCard }
  | { type: "resultCard"; card: ResultCard }
  | { type: "imageCard"; card: CanvasImageCard };

function nodeOf(record: CardRecord, selected: boolean): CardNode {
  return {
    id: record.card.id,
    type: record.type,
    position: { x: 0, y: 0 },
    selected,
    data: { card: record.card },
  } as CardNode;
}

export interface RenderedCard extends StoreUnderTest {
  // Draws the card again with a new record (as the canvas does after a store change).
  rerenderCard(record: CardRecord, selected?: boolean): void;
}

export function renderCard(record: CardRecord, snapshot?: CanvasProjectSnapshot, selected = false): RenderedCard {
  const harness = setUpStore(snapshot);
  const services = { store: harness.store, client: harness.client };
  const tree = (current: CardRecord, isSelected: boolean) => (
    <ReactFlowProvider>
      <CardServicesProvider services={services}>
        <div style={{ width: 1200, height: 900 }}>
          <ReactFlow nodes={[nodeOf(current, isSelected)]} edges={[]} nodeTypes={nodeTypes} />
        </div>
      </CardServicesProvider>
    </ReactFlowProvider>
  );
  const view = render(tree(record, selected));
  return {
    ...harness,
    rerenderCard(next, isSelected = selected) {
      view.rerender(tree(next, isSelected));
    },
  };
}
