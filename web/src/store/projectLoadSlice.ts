// Opening canvas projects: switching, creating and deleting. Replies can arrive in any order, so
// every action that may open a project takes a ticket from the project load counter first; only
// the newest ticket may change the open project. A reply that was overtaken is dropped quietly,
// while a failure is always shown.

import { isProjectSnapshot, requireReply } from "../api/replyShapes";
import { refreshProjectCounts } from "./projectCounts";
import { openProjectId, showFailure, type StoreContext } from "./storeContext";

export interface ProjectLoadActions {
  switchProject(projectId: string): Promise<void>;
  createNewProject(name: string): Promise<void>;
  deleteProject(projectId: string): Promise<void>;
}

export function createProjectLoadSlice(ctx: StoreContext): ProjectLoadActions {
  const { client, set, get } = ctx;
  // Only grows; belongs to this store, so every store starts its own count.
  let loadCounter = 0;
  const takeTicket = (): number => ++loadCounter;
  const stillNewest = (ticket: number): boolean => loadCounter === ticket;

  return {
    async switchProject(projectId) {
      const ticket = takeTicket();
      try {
        const snapshot = requireReply(await client.loadProject(projectId), isProjectSnapshot);
        if (!stillNewest(ticket)) return;
        set((state) => ({ activeProject: snapshot, projects: refreshProjectCounts(state.projects, snapshot) }));
      } catch (error) {
        showFailure(ctx, error);
      }
    },
    async createNewProject(name) {
      const ticket = takeTicket();
      try {
        const snapshot = requireReply(await client.createProject(name), isProjectSnapshot);
        const projects = await client.listProjects();
        if (!stillNewest(ticket)) {
          set({ projects });
          return;
        }
        set({ projects, activeProject: snapshot });
        get().pushToast("success", `已创建画布工程「${snapshot.project.name}」`);
      } catch (error) {
        // A project created before a refused list call is listed by the next list update.
        showFailure(ctx, error);
      }
    },
    async deleteProject(projectId) {
      const wasOpen = openProjectId(get()) === projectId;
      const ticket = wasOpen ? takeTicket() : null;
      try {
        const remaining = await client.deleteProject(projectId);
        const current = openProjectId(get());
        const mustOpenAnother =
          current === null || current === projectId || !remaining.some((entry) => entry.id === current);
        const first = remaining[0];
        if (mustOpenAnother && first) {
          const loadTicket = ticket ?? takeTicket();
          const snapshot = requireReply(await client.loadProject(first.id), isProjectSnapshot);
          set(stillNewest(loadTicket) ? { projects: remaining, activeProject: snapshot } : { projects: remaining });
        } else {
          set({ projects: remaining });
        }
        get().pushToast("info", "已移除画布工程（历史成片库原图已安全保留）");
      } catch (error) {
        showFailure(ctx, error);
      }
    },
  };
}
