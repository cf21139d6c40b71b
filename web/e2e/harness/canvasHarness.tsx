// A page for the canvas's browser suites: the page's own studio store over the preview backend and
// the infinite canvas with the studio's cards. Suites open generated projects, push card updates as
// the backend would and read what the canvas asked the store to do.
//
//   ?cards=stand-in    plain cards of fixed sizes in place of the studio's own cards
//   ?surface=bare      a plain node-graph canvas with the same cards, to compare frame times with
//   ?allCards=1        the canvas draws every card, not only those inside the view
//   ?countRenders=1    every commit of a card is counted (the profiling build reports them)

import "../../src/styles/index.css";
import { Background, BackgroundVariant, ReactFlow, ReactFlowProvider, useNodesState } from "@xyflow/react";
import { useEffect } from "react";
import { createRoot } from "react-dom/client";
import { buildCardGraph, type CardEdge, type CardNode } from "../../src/canvas/cardGraph";
import { InfiniteCanvas } from "../../src/canvas/InfiniteCanvas";
import { nodeTypes as studioNodeTypes } from "../../src/cards/nodeTypes";
import { convertScreenToCanvas } from "../../src/dropZones/screenToCanvasBridge";
import { previewBackend } from "../../src/preview/previewBackend";
import { useStudioStore } from "../../src/store/useStudioStore";
import type { HarnessCalls, HarnessStoreView } from "./harnessApi";
import { harnessProject } from "./harnessProjects";
import { renderCounts, withRenderCounting } from "./renderCounting";
import { standInNodeTypes } from "./standInCards";

const query = new URLSearchParams(window.location.search);
const store = useStudioStore;
const chosenCards = query.get("cards") === "stand-in" ? standInNodeTypes : studioNodeTypes;
const cardTypes = query.get("countRenders") === "1" ? withRenderCounting(chosenCards) : chosenCards;
const visibleOnly = query.get("allCards") !== "1";

const calls: HarnessCalls = { saves: [], spawnBlankCard: [], spawnCardFromTemplate: [], addImageCardsFromFiles: [], autoArrange: 0 };

// Records what the canvas asks of the store, and lets each request go on to the preview backend.
function recordStoreCalls(): void {
  const actions = store.getState();
  store.setState({
    persistLayout: (projectId, viewport, positions) => {
      calls.saves.push({ at: performance.now(), projectId, viewport, positions });
      return actions.persistLayout(projectId, viewport, positions);
    },
    spawnBlankCard: (workflowId) => {
      calls.spawnBlankCard.push(workflowId ?? "");
      return actions.spawnBlankCard(workflowId);
    },
    spawnCardFromTemplate: (template, position) => {
      calls.spawnCardFromTemplate.push({ templateId: template.id, position });
      return actions.spawnCardFromTemplate(template, position);
    },
    addImageCardsFromFiles: (files, position) => {
      calls.addImageCardsFromFiles.push({ names: files.map((file) => file.name), position });
      return actions.addImageCardsFromFiles(files, position);
    },
    autoArrangeActiveProject: () => {
      calls.autoArrange += 1;
      return actions.autoArrangeActiveProject();
    },
  });
}

function storeView(): HarnessStoreView {
  const state = store.getState();
  return {
    activeProject: state.activeProject,
    pendingDeleteTargets: state.pendingDeleteTargets,
    activeDropTarget: state.activeDropTarget,
    canvasMaximized: state.canvasMaximized,
    sidebarCollapsed: state.sidebarCollapsed,
    toasts: state.toasts,
    templates: state.templates,
  };
}

// Stands in for the delete confirmation: it takes focus and closes itself on Escape, as a dialog
// of the page does, so the suites can tell that the key went no further.
function DeleteDialogStandIn() {
  const targets = store((state) => state.pendingDeleteTargets);
  if (targets.length === 0) return null;
  return (
    <div
      role="dialog"
      aria-modal="true"
      aria-label="删除确认"
      tabIndex={-1}
      ref={(element) => element?.focus()}
      className="pop-modal fixed top-1/2 left-1/2 z-50 -translate-1/2 p-4 text-[12px]"
      onKeyDown={(event) => {
        if (event.key === "Escape") store.getState().cancelDeleteCards();
      }}
    >
      {targets.map((target) => (
        <div key={target.id}>{target.label}</div>
      ))}
    </div>
  );
}

function StudioCanvas() {
  return (
    <ReactFlowProvider>
      <div style={{ position: "fixed", inset: 0 }}>
        <InfiniteCanvas nodeTypes={cardTypes} onlyRenderVisibleElements={visibleOnly} />
      </div>
      <DeleteDialogStandIn />
    </ReactFlowProvider>
  );
}

// The same cards on a node-graph canvas with nothing of the studio's around them.
function BareCanvas() {
  const snapshot = store((state) => state.activeProject);
  const [nodes, setNodes, onNodesChange] = useNodesState<CardNode>([]);
  useEffect(() => setNodes(snapshot ? buildCardGraph(snapshot).nodes : []), [snapshot, setNodes]);
  const edges: CardEdge[] = snapshot ? buildCardGraph(snapshot).edges : [];
  return (
    <div style={{ position: "fixed", inset: 0 }} className="pop-canvas-bg">
      <ReactFlow<CardNode, CardEdge>
        key={snapshot?.project.id}
        nodes={nodes}
        edges={edges}
        nodeTypes={cardTypes}
        onNodesChange={onNodesChange}
        defaultViewport={snapshot?.viewport}
        minZoom={0.05}
        maxZoom={2.5}
        onlyRenderVisibleElements={visibleOnly}
      >
        <Background variant={BackgroundVariant.Dots} gap={24} size={1.6} color="var(--bg-canvas-dot)" />
      </ReactFlow>
    </div>
  );
}

async function start(): Promise<void> {
  recordStoreCalls();
  await store.getState().initStudio();
}

window.canvasHarness = {
  started: start(),
  open(spec) {
    const snapshot = harnessProject(spec);
    const projects = [...store.getState().projects.filter((entry) => entry.id !== spec.projectId), snapshot.project];
    store.setState({ activeProject: snapshot, projects });
  },
  store: storeView,
  setStore(change) {
    store.setState(change);
  },
  calls,
  pushResultCard(card) {
    for (const listener of previewBackend.listeners) listener(card);
  },
  screenToCanvas: convertScreenToCanvas,
  renderCounts: () => Object.fromEntries(renderCounts),
  resetRenderCounts: () => renderCounts.clear(),
};

createRoot(document.getElementById("root")!).render(query.get("surface") === "bare" ? <BareCanvas /> : <StudioCanvas />);
