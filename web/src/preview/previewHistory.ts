// The history gallery, newest first. Covers are added by the simulated jobs.

import type { PreviewWorkspace } from "./demoWorkspace";

// Result cards that showed the cover lose their file; the ids of those cards are returned.
export function deleteHistory(workspace: PreviewWorkspace, historyId: string): string[] {
  workspace.history = workspace.history.filter((cover) => cover.id !== historyId);
  const clearedIds: string[] = [];
  for (const project of workspace.projects.values()) {
    for (const card of project.resultCards) {
      if (card.historyCoverId !== historyId) continue;
      card.localFilePath = null;
      clearedIds.push(card.id);
    }
  }
  return clearedIds;
}
