// Renders one card node on a real canvas component, on a store of the test's own with a fake
// client, so a case sees the card as the canvas draws it and the calls it makes.

import { render } from "@testing-library/react";
import { ReactFlow, ReactFlowProvider, type NodeChange } from "@xyflow/react";
import type { CanvasImageCard, CanvasProjectSnapshot, GeneratorCard, ResultCard } from "../../api/types";
import type { CardNode } from "../../canvas/cardGraph";
import type { StudioState } from "../../store/studioState";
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
    // jsdom measures nothing, and the canvas keeps an unmeasured node hidden.
    style: { visibility: "visible" },
  } as CardNode;
}

export interface RenderedCard extends StoreUnderTest {
  // The ids of the nodes the canvas was asked to select, in order.
  selectionRequests: string[];
  // Draws the card again with a new record (as the canvas does after a store change).
  rerenderCard(record: CardRecord, selected?: boolean): void;
}

export interface RenderOptions {
  snapshot?: CanvasProjectSnapshot;
  state?: Partial<StudioState>;
  selected?: boolean;
  // Whether the client answers as the desktop studio from the first drawing on.
  desktop?: boolean;
}

export function renderCard(record: CardRecord, options: RenderOptions = {}): RenderedCard {
  const { snapshot, state, selected = false, desktop = false } = options;
  const harness = setUpStore(snapshot);
  harness.client.isDesktop.mockReturnValue(desktop);
  if (state) harness.store.setState(state);
  const services = { store: harness.store, client: harness.client };
  const selectionRequests: string[] = [];
  const recordSelections = (changes: NodeChange[]) => {
    for (const change of changes) if (change.type === "select" && change.selected) selectionRequests.push(change.id);
  };
  const tree = (current: CardRecord, isSelected: boolean) => (
    <ReactFlowProvider>
      <CardServicesProvider services={services}>
        <div style={{ width: 1200, height: 900 }}>
          {/* Drags of cards and of the view are the browser suites' concern: their handlers read the
              window from each mouse event, which jsdom's events do not carry. Undraggable nodes lack
              the canvas's no-pan mark, so its double-click zoom is off too, or it would take the
              cards' double-clicks. */}
          <ReactFlow
            nodes={[nodeOf(current, isSelected)]}
            edges={[]}
            nodeTypes={nodeTypes}
            nodesDraggable={false}
            panOnDrag={false}
            zoomOnDoubleClick={false}
            onNodesChange={recordSelections}
          />
        </div>
      </CardServicesProvider>
    </ReactFlowProvider>
  );
  const view = render(tree(record, selected));
  return {
    ...harness,
    selectionRequests,
    rerenderCard(next, isSelected = selected) {
      view.rerender(tree(next, isSelected));
    },
  };
}
