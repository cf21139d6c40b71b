// A pushed result-card update on a large project: rebuilding the graph from the new snapshot, then
// keeping every untouched node and edge and merging into the canvas's working list.

import { bench, describe } from "vitest";
import { buildCardGraph } from "./cardGraph";
import { reuseUnchangedEdges, reuseUnchangedNodes } from "./graphReuse";
import { mergeIntoWorkingNodes } from "./workingNodes";
import { generatorCard, imageCard, resultCard, snapshotOf } from "./testing/canvasFixtures";

const generatorCards = Array.from({ length: 50 }, (_, i) => generatorCard(`gen_${i}`, { posX: 0, posY: i * 900 }));
const resultCards = Array.from({ length: 1000 }, (_, i) =>
  resultCard(`res_${i}`, `gen_${i % 50}`, { status: i % 3 === 0 ? "generating" : "succeeded", posX: 500 + (i % 20) * 300 }),
);
const imageCards = Array.from({ length: 50 }, (_, i) => imageCard(`imgcard_${i}`, { posX: -400, posY: i * 400 }));
const before = snapshotOf({ generatorCards, resultCards, imageCards });
const builtBefore = buildCardGraph(before);
const working = builtBefore.nodes.map((node, i) => (i % 7 === 0 ? { ...node, selected: true, measured: { width: 280, height: 380 } } : node));

let turn = 0;
function pushedUpdate() {
  const index = turn++ % resultCards.length;
  const next = resultCards.slice();
  next[index] = { ...next[index], status: "succeeded", revision: turn };
  return { ...before, resultCards: next };
}

describe("1,100 cards, one pushed result-card update", () => {
  bench("buildCardGraph", () => {
    buildCardGraph(pushedUpdate());
  });

  bench("build, reuse unchanged nodes and edges, merge into the working list", () => {
    const built = buildCardGraph(pushedUpdate());
    const nodes = reuseUnchangedNodes(builtBefore.nodes, built.nodes);
    reuseUnchangedEdges(builtBefore.edges, built.edges);
    mergeIntoWorkingNodes(working, nodes, false);
  });
});
