// Projects and their layout. Counts are derived from the cards whenever a project leaves.

import type {
  CanvasProjectSnapshot,
  CanvasProjectSummary,
  CanvasViewport,
  NodePositionPatch,
} from "../api/types";
import { DEFAULT_PROJECT_NAME, type PreviewWorkspace } from "./demoWorkspace";
import type { PreviewClock } from "./previewClock";
import { refuse } from "./previewRefusal";

export function projectSummary(snapshot: CanvasProjectSnapshot): CanvasProjectSummary {
  return {
    ...snapshot.project,
    generatorCount: snapshot.generatorCards.length,
    resultCount: snapshot.resultCards.length,
  };
}

export function projectSummaries(workspace: PreviewWorkspace): CanvasProjectSummary[] {
  return [...workspace.projects.values()].map(projectSummary);
}

// The snapshot as it is handed out, its counts matching its lists.
export function projectView(snapshot: CanvasProjectSnapshot): CanvasProjectSnapshot {
  return { ...snapshot, project: projectSummary(snapshot) };
}

export function firstProject(workspace: PreviewWorkspace): CanvasProjectSnapshot {
  const [first] = workspace.projects.values();
  return first;
}

export function requireProject(
  workspace: PreviewWorkspace,
  projectId: string,
  missingMessage: string,
): CanvasProjectSnapshot {
  return workspace.projects.get(projectId) ?? refuse("NOT_FOUND", missingMessage);
}

export function loadProject(workspace: PreviewWorkspace, projectId: string): CanvasProjectSnapshot {
  return projectView(requireProject(workspace, projectId, "未找到该工程"));
}

export function createProject(
  workspace: PreviewWorkspace,
  clock: PreviewClock,
  name: string,
): CanvasProjectSnapshot {
  const now = clock.nowSeconds();
  const snapshot: CanvasProjectSnapshot = {
    project: {
      id: `proj_${clock.nowMillis()}`,
      name: name.trim() || "新建封面工程",
      generatorCount: 0,
      resultCount: 0,
      createdAt: now,
      updatedAt: now,
    },
    viewport: { x: 60, y: 60, zoom: 0.9 },
    generatorCards: [],
    batches: [],
    resultCards: [],
    imageCards: [],
  };
  workspace.projects.set(snapshot.project.id, snapshot);
  return projectView(snapshot);
}

// Renames in place: a simulated job still running for this project reads the new name.
export function renameProject(
  workspace: PreviewWorkspace,
  projectId: string,
  name: string,
): CanvasProjectSummary {
  const snapshot = requireProject(workspace, projectId, "未找到工程");
  snapshot.project.name = name.trim();
  return projectSummary(snapshot);
}

export function deleteProject(
  workspace: PreviewWorkspace,
  clock: PreviewClock,
  projectId: string,
): CanvasProjectSummary[] {
  workspace.projects.delete(projectId);
  if (workspace.projects.size === 0) createProject(workspace, clock, DEFAULT_PROJECT_NAME);
  return projectSummaries(workspace);
}

export function saveLayout(
  workspace: PreviewWorkspace,
  projectId: string,
  viewport: CanvasViewport | null,
  positions: NodePositionPatch[],
): void {
  const snapshot = workspace.projects.get(projectId);
  if (!snapshot) return;
  if (viewport) snapshot.viewport = { x: viewport.x, y: viewport.y, zoom: viewport.zoom };
  for (const patch of positions) {
    const card = cardsOfKind(snapshot, patch.nodeKind).find((candidate) => candidate.id === patch.id);
    if (!card) continue;
    card.posX = patch.posX;
    card.posY = patch.posY;
  }
}

function cardsOfKind(snapshot: CanvasProjectSnapshot, nodeKind: string): { id: string; posX: number; posY: number }[] {
  if (nodeKind === "generator") return snapshot.generatorCards;
  if (nodeKind === "image") return snapshot.imageCards;
  return snapshot.resultCards;
}
