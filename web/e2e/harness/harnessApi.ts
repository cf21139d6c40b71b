// What the canvas harness page offers its browser suites on `window.canvasHarness`.

import type {
  CanvasProjectSnapshot,
  CanvasViewport,
  CoverTemplateRecord,
  NodePositionPatch,
  ResultCard,
} from "../../src/api/types";
import type { DeleteTarget, DropTarget, Toast } from "../../src/store/studioState";
import type { HarnessProjectSpec } from "./harnessProjects";

export interface RecordedSave {
  at: number;
  projectId: string;
  viewport: CanvasViewport | null;
  positions: NodePositionPatch[];
}

export interface HarnessStoreView {
  activeProject: CanvasProjectSnapshot | null;
  pendingDeleteTargets: DeleteTarget[];
  activeDropTarget: DropTarget | null;
  canvasMaximized: boolean;
  sidebarCollapsed: boolean;
  toasts: Toast[];
  templates: CoverTemplateRecord[];
}

export interface HarnessCalls {
  saves: RecordedSave[];
  spawnBlankCard: string[];
  spawnCardFromTemplate: { templateId: string; position: { x: number; y: number } | undefined }[];
  addImageCardsFromFiles: { names: string[]; position: { x: number; y: number } | undefined }[];
  autoArrange: number;
}

export interface CanvasHarness {
  // Resolves once the studio has started and the canvas shows the first project.
  started: Promise<void>;
  open(spec: HarnessProjectSpec): void;
  store(): HarnessStoreView;
  setStore(change: Partial<HarnessStoreView> & { lightboxImageSrc?: string | null; kieKeyModalOpen?: boolean }): void;
  calls: HarnessCalls;
  // Hands the card to the studio as the backend's pushed event.
  pushResultCard(card: ResultCard): void;
  // The page's screen-to-canvas bridge, as a drop routed outside the canvas uses it.
  screenToCanvas(clientX: number, clientY: number): { x: number; y: number } | null;
  renderCounts(): Record<string, number>;
  resetRenderCounts(): void;
}

declare global {
  interface Window {
    canvasHarness: CanvasHarness;
  }
}
