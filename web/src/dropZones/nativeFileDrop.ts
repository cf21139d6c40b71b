// What the page does with one event of a file drag from the operating system, as a list of store
// calls in order. The app root reads the store, hit-tests the point and runs the steps; the rules
// live here.

import type { NativeFileDropPayload, TemplateGroup } from "../api/types";
import type { DropTarget } from "../store/studioState";
import { UNSUPPORTED_DROP_MESSAGE, sameDropTarget } from "./dropZoneNames";
import { droppedImageCardsPosition } from "./dropPlacement";
import type { CanvasPoint } from "./screenToCanvasBridge";

export const DEFAULT_TEMPLATE_GROUP_ID = "grp_default";
const ALL_GROUPS = "all";

export interface NativeDropStoreView {
  activeDropTarget: DropTarget | null;
  templateGroups: readonly Pick<TemplateGroup, "id">[];
  selectedTemplateGroupId: string;
  templatePickerModalGroupId: string;
  activeRailTab: string;
  drawerOpen: boolean;
}

export type NativeDropStep =
  | { action: "setActiveDropTarget"; target: DropTarget | null }
  | { action: "pushToast"; kind: "info"; text: string }
  | { action: "setRailTab"; tab: "templates" }
  | { action: "importDroppedTemplatesFromPaths"; groupId: string; paths: string[] }
  | {
      action: "applyDroppedImageToGeneratorSlot";
      cardId: string;
      slot: "persona" | "ref";
      source: { kind: "path"; path: string };
    }
  | { action: "addImageCardsFromPaths"; paths: string[]; position?: CanvasPoint };

export interface NativeDropInput {
  payload: NativeFileDropPayload;
  // The hit test of the payload's point (unused for "leave").
  target: DropTarget | null;
  store: NativeDropStoreView;
  // The screen-to-canvas bridge; null while no canvas is mounted.
  toCanvas: (clientX: number, clientY: number) => CanvasPoint | null;
}

function existingGroupOr(groupId: string, groups: NativeDropStoreView["templateGroups"]): string {
  if (groupId !== ALL_GROUPS && groups.some((group) => group.id === groupId)) return groupId;
  return DEFAULT_TEMPLATE_GROUP_ID;
}

function dropSteps(input: NativeDropInput): NativeDropStep[] {
  const { payload, target, store } = input;
  const imagePaths = Array.isArray(payload.imagePaths) ? payload.imagePaths : [];
  if (!target) return [];
  if (imagePaths.length === 0) return [{ action: "pushToast", kind: "info", text: UNSUPPORTED_DROP_MESSAGE }];

  switch (target.zone) {
    case "template-library": {
      const groupId = existingGroupOr(store.selectedTemplateGroupId, store.templateGroups);
      const drawerShown = store.activeRailTab === "templates" && store.drawerOpen;
      const open: NativeDropStep[] = drawerShown ? [] : [{ action: "setRailTab", tab: "templates" }];
      return [...open, { action: "importDroppedTemplatesFromPaths", groupId, paths: imagePaths }];
    }
    case "template-library-modal": {
      const groupId = existingGroupOr(store.templatePickerModalGroupId, store.templateGroups);
      return [{ action: "importDroppedTemplatesFromPaths", groupId, paths: imagePaths }];
    }
    case "generator-persona":
    case "generator-ref": {
      if (!target.cardId) return [];
      const slot = target.zone === "generator-persona" ? "persona" : "ref";
      const source = { kind: "path", path: imagePaths[0] } as const;
      return [{ action: "applyDroppedImageToGeneratorSlot", cardId: target.cardId, slot, source }];
    }
    case "infinite-canvas": {
      const point = input.toCanvas(payload.clientX, payload.clientY);
      if (!point) return [{ action: "addImageCardsFromPaths", paths: imagePaths }];
      return [{ action: "addImageCardsFromPaths", paths: imagePaths, position: droppedImageCardsPosition(point) }];
    }
    default:
      return [];
  }
}

export function decideNativeFileDrop(input: NativeDropInput): NativeDropStep[] {
  const { payload, target, store } = input;
  switch (payload.kind) {
    case "leave":
      return [{ action: "setActiveDropTarget", target: null }];
    case "enter":
      return [{ action: "setActiveDropTarget", target }];
    case "over":
      return sameDropTarget(store.activeDropTarget, target) ? [] : [{ action: "setActiveDropTarget", target }];
    case "drop":
      return [{ action: "setActiveDropTarget", target: null }, ...dropSteps(input)];
    default:
      return [];
  }
}
