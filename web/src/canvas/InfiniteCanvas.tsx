// The studio's work surface: the open project's cards on a zoomable, pannable plane, with the tool
// docks, the zoom dock, the minimap, the selection toolbar, keyboard shortcuts, layout saving and
// the canvas's own drops. It draws nothing while no project is open, and starts afresh (at the
// project's stored view, with nothing selected and no save pending) whenever another project opens.
// It must sit inside a ReactFlowProvider.

import {
  Background,
  BackgroundVariant,
  MiniMap,
  ReactFlow,
  SelectionMode,
  useReactFlow,
  useStoreApi,
  type NodeTypes,
  type OnMoveEnd,
  type OnNodeDrag,
} from "@xyflow/react";
import { useCallback, useEffect, useMemo, useRef, useState, type PointerEvent } from "react";
import type { CanvasProjectSnapshot } from "../api/types";
import { nodeTypes as cardNodeTypes } from "../cards/nodeTypes";
import { lendScreenToCanvas, type CanvasPoint } from "../dropZones/screenToCanvasBridge";
import { selectAnyDialogOpen, selectOpenProjectId } from "../store/selectors";
import { useStudioStore } from "../store/useStudioStore";
import type { CardEdge, CardNode } from "./cardGraph";
import { CanvasDropOverlay } from "./CanvasDropOverlay";
import { deleteTargetsOf } from "./deleteTargets";
import { MinimapCaption } from "./MinimapCaption";
import {
  MINIMAP_HEIGHT,
  MINIMAP_MASK_COLOUR,
  MINIMAP_STROKE_WIDTH,
  MINIMAP_VIEW_OUTLINE,
  MINIMAP_WIDTH,
  minimapNodeFill,
  minimapNodeOutline,
} from "./minimapLook";
import { pointerModeBehaviour, type PointerMode } from "./pointerMode";
import { createPointerPositionCell } from "./pointerPositionCell";
import { RailRestoreButtons } from "./RailRestoreButtons";
import { SelectionToolbar } from "./SelectionToolbar";
import { ToolDock } from "./ToolDock";
import { canvasDropZoneAttributes, CANVAS_DROP_ZONE, useCanvasDrops } from "./useCanvasDrops";
import { useCanvasGraph } from "./useCanvasGraph";
import { useCanvasKeys } from "./useCanvasKeys";
import { useLayoutSaving, type LayoutSaving } from "./useLayoutSaving";
import { useViewCommands } from "./useViewCommands";
import { MAX_ZOOM, MIN_ZOOM, screenToCanvasPoint } from "./viewMath";
import { clearNodeSelection, selectAllNodes, selectedNodes } from "./workingNodes";
import { ZoomDock } from "./ZoomDock";

export interface InfiniteCanvasProps {
  // The components that draw each kind of card, by node type; the studio's cards unless given.
  nodeTypes?: NodeTypes;
  // Draw only the cards inside the view (the default): a large project then costs a frame no more
  // than the cards in sight do.
  onlyRenderVisibleElements?: boolean;
}

const NODE_DRAG_THRESHOLD_PX = 4;
const MULTI_SELECTION_KEYS = ["Meta", "Control", "Shift"];
const MINIMAP_STYLE = { width: MINIMAP_WIDTH, height: MINIMAP_HEIGHT, margin: 0, right: 60, bottom: 16, zIndex: 20 };

export function InfiniteCanvas({ nodeTypes = cardNodeTypes, onlyRenderVisibleElements = true }: InfiniteCanvasProps) {
  const projectId = useStudioStore(selectOpenProjectId);
  // Both survive project switches.
  const [pointerMode, setPointerMode] = useState<PointerMode>("pan");
  const [minimapShown, setMinimapShown] = useState(true);
  if (projectId === null) return null;
  return (
    <CanvasSurface
      key={projectId}
      projectId={projectId}
      nodeTypes={nodeTypes}
      onlyRenderVisibleElements={onlyRenderVisibleElements}
      pointerMode={pointerMode}
      onPointerModeChange={setPointerMode}
      minimapShown={minimapShown}
      onToggleMinimap={setMinimapShown}
    />
  );
}

interface CanvasSurfaceProps {
  projectId: string;
  nodeTypes: NodeTypes;
  onlyRenderVisibleElements: boolean;
  pointerMode: PointerMode;
  onPointerModeChange(mode: PointerMode): void;
  minimapShown: boolean;
  onToggleMinimap(update: (shown: boolean) => boolean): void;
}

const selectSnapshot = (state: { activeProject: CanvasProjectSnapshot | null }) => state.activeProject;
const selectCanvasDropActive = (state: { activeDropTarget: { zone: string } | null }) =>
  state.activeDropTarget?.zone === CANVAS_DROP_ZONE;

function CanvasSurface(props: CanvasSurfaceProps) {
  const { projectId, pointerMode, minimapShown } = props;
  const snapshot = useStudioStore(selectSnapshot)!;
  const dropActive = useStudioStore(selectCanvasDropActive);
  const covered = useStudioStore(selectAnyDialogOpen);
  // The stored view is where this surface starts; later changes of it are the canvas's own saves.
  const [initialView] = useState(() => snapshot.viewport);
  const containerRef = useRef<HTMLDivElement>(null);
  const [pointer] = useState(createPointerPositionCell);
  const [spaceHeld, setSpaceHeld] = useState(false);
  const flowStore = useStoreApi<CardNode, CardEdge>();
  const flow = useReactFlow<CardNode, CardEdge>();

  const savingRef = useRef<LayoutSaving | null>(null);
  const dragInProgress = useCallback(() => savingRef.current?.dragInProgress() ?? false, []);
  const graph = useCanvasGraph(snapshot, dragInProgress);
  const { currentNodes, editNodes, applyChanges } = graph;
  const saving = useLayoutSaving(projectId, currentNodes);
  savingRef.current = saving;

  const toCanvas = useCallback(
    (clientX: number, clientY: number): CanvasPoint => {
      const rect = containerRef.current?.getBoundingClientRect() ?? { left: 0, top: 0 };
      return screenToCanvasPoint({ x: clientX, y: clientY }, { x: rect.left, y: rect.top }, flow.getViewport());
    },
    [flow],
  );
  useEffect(() => {
    lendScreenToCanvas(toCanvas);
    return () => lendScreenToCanvas(null);
  }, [toCanvas]);

  const clearSelection = useCallback(() => {
    editNodes(clearNodeSelection);
    flowStore.setState({ nodesSelectionActive: false });
  }, [editNodes, flowStore]);
  const selectAll = useCallback(() => editNodes(selectAllNodes), [editNodes]);
  const requestDelete = useCallback(
    () => useStudioStore.getState().requestDeleteCards(deleteTargetsOf(currentNodes())),
    [currentNodes],
  );
  useCanvasKeys({
    currentNodes,
    editNodes,
    setSpaceHeld,
    onSelectionCleared: () => flowStore.setState({ nodesSelectionActive: false }),
  });

  const drops = useCanvasDrops(toCanvas);
  const commands = useViewCommands(containerRef, currentNodes);

  const onNodeDragStart = useCallback<OnNodeDrag<CardNode>>(() => saving.dragStart(), [saving]);
  const onNodeDragStop = useCallback<OnNodeDrag<CardNode>>((_event, _node, moved) => saving.dragStop(moved), [saving]);
  const onMoveEnd = useCallback<OnMoveEnd>((_event, viewport) => saving.viewMoveEnd(viewport), [saving]);

  const onPointerMove = useCallback(
    (event: PointerEvent<HTMLDivElement>) => pointer.set(toCanvas(event.clientX, event.clientY)),
    [pointer, toCanvas],
  );
  const onPointerLeave = useCallback(() => pointer.set(null), [pointer]);
  const toggleMinimap = useCallback(() => props.onToggleMinimap((shown) => !shown), [props.onToggleMinimap]);

  const behaviour = pointerModeBehaviour(pointerMode, spaceHeld);
  const selected = useMemo(() => selectedNodes(graph.nodes), [graph.nodes]);

  return (
    <div
      ref={containerRef}
      {...canvasDropZoneAttributes}
      className={`pop-canvas-bg lc-canvas-surface relative h-full w-full overflow-hidden ${behaviour.crosshair ? "lc-canvas-box-select" : ""} ${covered ? "lc-canvas-covered" : ""}`}
      onDragOver={drops.onDragOver}
      onDragLeave={drops.onDragLeave}
      onDrop={drops.onDrop}
      onPointerMove={onPointerMove}
      onPointerLeave={onPointerLeave}
    >
      <ReactFlow<CardNode, CardEdge>
        nodes={graph.nodes}
        edges={graph.edges}
        nodeTypes={props.nodeTypes}
        onNodesChange={applyChanges}
        onNodeDragStart={onNodeDragStart}
        onNodeDragStop={onNodeDragStop}
        onMoveEnd={onMoveEnd}
        defaultViewport={initialView}
        minZoom={MIN_ZOOM}
        maxZoom={MAX_ZOOM}
        nodeDragThreshold={NODE_DRAG_THRESHOLD_PX}
        nodesConnectable={false}
        edgesFocusable={false}
        deleteKeyCode={null}
        panActivationKeyCode={null}
        selectionKeyCode="Shift"
        multiSelectionKeyCode={MULTI_SELECTION_KEYS}
        selectionMode={SelectionMode.Partial}
        selectionOnDrag={behaviour.selectionOnDrag}
        panOnDrag={behaviour.panOnDrag}
        zoomOnScroll
        zoomOnPinch
        zoomOnDoubleClick={false}
        // Keys belong to the canvas's own handler: a focused card must not take Escape or Space
        // for itself, and arrow keys must not move cards past the layout save.
        disableKeyboardA11y
        onlyRenderVisibleElements={props.onlyRenderVisibleElements}
      >
        <Background variant={BackgroundVariant.Dots} gap={24} size={1.6} color="var(--bg-canvas-dot)" bgColor="transparent" />
        {minimapShown ? (
          <MiniMap<CardNode>
            ariaLabel="无限画布全局卡片导航小窗口"
            style={MINIMAP_STYLE}
            nodeColor={minimapNodeFill}
            nodeStrokeColor={minimapNodeOutline}
            nodeStrokeWidth={MINIMAP_STROKE_WIDTH}
            maskColor={MINIMAP_MASK_COLOUR}
            maskStrokeColor={MINIMAP_VIEW_OUTLINE}
            maskStrokeWidth={MINIMAP_STROKE_WIDTH}
            pannable
            zoomable
          />
        ) : null}
      </ReactFlow>
      {minimapShown ? <MinimapCaption pointer={pointer} /> : null}
      <RailRestoreButtons />
      {selected.length > 0 ? <SelectionToolbar selected={selected} onDelete={requestDelete} onClear={clearSelection} /> : null}
      <ToolDock
        mode={pointerMode}
        onModeChange={props.onPointerModeChange}
        hasCards={graph.nodes.length > 0}
        onSelectAll={selectAll}
      />
      <ZoomDock commands={commands} minimapShown={minimapShown} onToggleMinimap={toggleMinimap} />
      {dropActive ? <CanvasDropOverlay /> : null}
    </div>
  );
}

