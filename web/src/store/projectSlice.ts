// The open project's name, auto-arrangement and layout. Switching, creating and deleting
// projects are flows of their own under the project load counter.

import { isProjectSnapshot, requireReply } from "../api/replyShapes";
import type { CanvasViewport, NodePositionPatch } from "../api/types";
import { isBlank } from "../rules/unicodeWhitespace";
import { withNodePositions } from "./nodePositions";
import { changeOpenProject, openProjectId, showFailure, type StoreContext } from "./storeContext";

export interface ProjectActions {
  renameProject(projectId: string, name: string): Promise<void>;
  autoArrangeActiveProject(): Promise<void>;
  // Writes moved positions into the open snapshot at once (a card drag's stop) and holds them
  // until the layout save that follows is answered.
  applyNodePositions(projectId: string, positions: readonly NodePositionPatch[]): void;
  persistLayout(projectId: string, viewport: CanvasViewport | null, positions: NodePositionPatch[]): Promise<void>;
}

export function createProjectSlice(ctx: StoreContext): ProjectActions {
  const { client, set, get, layoutHolds } = ctx;

  // Writes the layout locally; true when the project is open, so that its positions are held.
  function placeLocally(
    projectId: string,
    viewport: CanvasViewport | null,
    positions: readonly NodePositionPatch[],
  ): boolean {
    if (openProjectId(get()) !== projectId) return false;
    set((state) => changeOpenProject(state, projectId, (snapshot) => withNodePositions(snapshot, viewport, positions)));
    return true;
  }

  return {
    async renameProject(projectId, name) {
      if (isBlank(name)) return;
      try {
        const summary = await client.renameProject(projectId, name);
        set((state) => {
          const projects = state.projects.map((entry) => (entry.id === projectId ? summary : entry));
          const open = state.activeProject;
          if (!open || open.project.id !== projectId) return { projects };
          return { projects, activeProject: { ...open, project: summary } };
        });
      } catch (error) {
        showFailure(ctx, error);
      }
    },
    async autoArrangeActiveProject() {
      const projectId = openProjectId(get());
      if (projectId === null) return;
      try {
        const arranged = requireReply(await client.autoArrangeProject(projectId), isProjectSnapshot);
        set((state) => changeOpenProject(state, projectId, () => arranged));
        get().pushToast("success", "已自动整理画布节点排版");
      } catch (error) {
        showFailure(ctx, error);
      }
    },
    applyNodePositions(projectId, positions) {
      if (placeLocally(projectId, null, positions)) layoutHolds.hold(projectId, positions, false);
    },
    async persistLayout(projectId, viewport, positions) {
      const token = placeLocally(projectId, viewport, positions)
        ? layoutHolds.hold(projectId, positions, true)
        : null;
      try {
        await client.saveCanvasLayout(projectId, viewport, positions);
      } catch (error) {
        // The cards stay where the user put them; the next load shows what was stored.
        showFailure(ctx, error);
      } finally {
        if (token !== null) layoutHolds.release(token);
      }
    },
  };
}
