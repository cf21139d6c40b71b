// Positions the user moved cards to, held from the moment they are written into the open snapshot
// until the layout save that carries them is answered. Until then a pushed or merged copy of a
// moved card keeps the held position, so the card never jumps back to where the backend last
// stored it.

import type { NodePositionPatch } from "../api/types";
import type { NodePoint } from "./resultCardMerge";

interface HeldPoint extends NodePoint {
  token: number;
}

export interface LayoutHolds {
  // Holds the positions under a new token; with `adopt`, every earlier hold of the project moves
  // to that token too (a layout save carries every node, so it answers for all of them).
  hold(projectId: string, positions: readonly NodePositionPatch[], adopt: boolean): number;
  // Releases what is still held under the token; holds taken over by a later token stay.
  release(token: number): void;
  positionsFor(projectId: string): ReadonlyMap<string, NodePoint> | undefined;
  // Forgets the holds of every project but the one given (none when null).
  keepOnly(projectId: string | null): void;
}

export function createLayoutHolds(): LayoutHolds {
  const byProject = new Map<string, Map<string, HeldPoint>>();
  let lastToken = 0;

  return {
    hold(projectId, positions, adopt) {
      const token = ++lastToken;
      let held = byProject.get(projectId);
      if (!held) {
        held = new Map();
        byProject.set(projectId, held);
      }
      if (adopt) for (const point of held.values()) point.token = token;
      for (const { id, posX, posY } of positions) held.set(id, { posX, posY, token });
      return token;
    },
    release(token) {
      for (const [projectId, held] of byProject) {
        for (const [id, point] of held) if (point.token === token) held.delete(id);
        if (held.size === 0) byProject.delete(projectId);
      }
    },
    positionsFor(projectId) {
      return byProject.get(projectId);
    },
    keepOnly(projectId) {
      for (const key of byProject.keys()) if (key !== projectId) byProject.delete(key);
    },
  };
}
