// The canvas's three card components by node type. One object for the page's life, so the canvas
// never sees a new set of node types.

import type { NodeTypes } from "@xyflow/react";
import { GeneratorCardNode } from "./GeneratorCard";
import { ImageCardNode } from "./ImageCard";
import { ResultCardNode } from "./ResultCard";

export const nodeTypes = Object.freeze({
  generatorCard: GeneratorCardNode,
  resultCard: ResultCardNode,
  imageCard: ImageCardNode,
}) satisfies NodeTypes;
