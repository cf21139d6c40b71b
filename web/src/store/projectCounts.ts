import type { CanvasProjectSnapshot, CanvasProjectSummary } from "../api/types";

// The project list with the open project's card counts taken from its snapshot. The list is
// returned as it is when the counts already agree, so a card update that adds or removes nothing
// does not redraw the project list.
export function refreshProjectCounts(
  projects: CanvasProjectSummary[],
  snapshot: CanvasProjectSnapshot | null,
): CanvasProjectSummary[] {
  if (!snapshot) return projects;
  const generatorCount = snapshot.generatorCards.length;
  const resultCount = snapshot.resultCards.length;
  const index = projects.findIndex((entry) => entry.id === snapshot.project.id);
  if (index < 0) return projects;
  const entry = projects[index];
  if (entry.generatorCount === generatorCount && entry.resultCount === resultCount) return projects;
  const next = projects.slice();
  next[index] = { ...entry, generatorCount, resultCount };
  return next;
}
