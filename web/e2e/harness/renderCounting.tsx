// Wraps card components so that every commit of a card, whatever made it draw again (new props or
// its own store subscriptions), is counted by card id. The harness runs on React's profiling build,
// where the profiler reports commits.

import type { NodeProps, NodeTypes } from "@xyflow/react";
import { memo, Profiler, type ComponentType } from "react";

export const renderCounts = new Map<string, number>();

function countCommit(id: string): void {
  renderCounts.set(id, (renderCounts.get(id) ?? 0) + 1);
}

function counting(Card: ComponentType<NodeProps>): ComponentType<NodeProps> {
  function CountedCard(props: NodeProps) {
    return (
      <Profiler id={props.id} onRender={countCommit}>
        <Card {...props} />
      </Profiler>
    );
  }
  return memo(CountedCard);
}

export function withRenderCounting(nodeTypes: NodeTypes): NodeTypes {
  return Object.fromEntries(
    Object.entries(nodeTypes).map(([type, Card]) => [type, counting(Card as ComponentType<NodeProps>)]),
  );
}
