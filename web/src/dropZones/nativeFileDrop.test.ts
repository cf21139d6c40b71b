import { describe, expect, it } from "vitest";
import type { NativeFileDropPayload } from "../api/types";
import type { DropTarget } from "../store/studioState";
import { UNSUPPORTED_DROP_MESSAGE } from "./dropZoneNames";
import { decideNativeFileDrop, type NativeDropStep, type NativeDropStoreView } from "./nativeFileDrop";

const STORE: NativeDropStoreView = {
  activeDropTarget: null,
  templateGroups: [{ id: "grp_default" }, { id: "grp_food" }, { id: "grp_travel" }],
  selectedTemplateGroupId: "grp_food",
  templatePickerModalGroupId: "grp_travel",
  activeRailTab: "templates",
  drawerOpen: true,
};

const PNGS = ["/home/u/a.png", "/home/u/b.png", "/home/u/c.png"];

function payload(kind: NativeFileDropPayload["kind"], imagePaths: string[] = PNGS): NativeFileDropPayload {
  return { kind, clientX: 640, clientY: 400, paths: imagePaths, imagePaths };
}

// The canvas shows canvas point (500, 300) under the window point (640, 400).
const canvasAt500x300 = (x: number, y: number) => ({ x: x - 140, y: y - 100 });
const noCanvas = () => null;

const CLEAR: NativeDropStep = { action: "setActiveDropTarget", target: null };
const TOAST: NativeDropStep = { action: "pushToast", kind: "info", text: UNSUPPORTED_DROP_MESSAGE };
const persona: DropTarget = { zone: "generator-persona", cardId: "gen_1" };
const ref: DropTarget = { zone: "generator-ref", cardId: "gen_1" };
const otherCard: DropTarget = { zone: "generator-ref", cardId: "gen_2" };
const canvas: DropTarget = { zone: "infinite-canvas" };
const drawer: DropTarget = { zone: "template-library" };
const picker: DropTarget = { zone: "template-library-modal" };

describe("decideNativeFileDrop: the pointer moving", () => {
  it.each<[string, NativeFileDropPayload, DropTarget | null, DropTarget | null, NativeDropStep[]]>([
    ["leave clears whatever was targeted", payload("leave"), persona, null, [CLEAR]],
    ["enter targets the zone under the point", payload("enter"), null, canvas, [{ action: "setActiveDropTarget", target: canvas }]],
    ["enter outside every zone clears", payload("enter"), canvas, null, [CLEAR]],
    ["over the same zone leaves the store alone", payload("over"), { zone: "infinite-canvas" }, canvas, []],
    ["over the same card zone leaves the store alone", payload("over"), { zone: "generator-ref", cardId: "gen_1" }, ref, []],
    ["over from the persona slot onto the card's title", payload("over"), persona, ref, [{ action: "setActiveDropTarget", target: ref }]],
    ["over from one card onto another", payload("over"), ref, otherCard, [{ action: "setActiveDropTarget", target: otherCard }]],
    ["over from a card onto empty canvas", payload("over"), ref, canvas, [{ action: "setActiveDropTarget", target: canvas }]],
    ["over off every zone clears", payload("over"), canvas, null, [CLEAR]],
    ["over nothing while nothing is targeted", payload("over"), null, null, []],
  ])("%s", (_name, event, current, target, expected) => {
    const store = { ...STORE, activeDropTarget: current };
    expect(decideNativeFileDrop({ payload: event, target, store, toCanvas: noCanvas })).toEqual(expected);
  });
});

describe("decideNativeFileDrop: the drop", () => {
  const OPEN_TEMPLATES: NativeDropStep = { action: "setRailTab", tab: "templates" };
  const importInto = (groupId: string): NativeDropStep => ({ action: "importDroppedTemplatesFromPaths", groupId, paths: PNGS });
  const firstInto = (slot: "persona" | "ref"): NativeDropStep => ({
    action: "applyDroppedImageToGeneratorSlot",
    cardId: "gen_1",
    slot,
    source: { kind: "path", path: PNGS[0] },
  });

  it.each<[string, DropTarget | null, Partial<NativeDropStoreView>, string[], NativeDropStep[]]>([
    ["outside every zone: nothing, not even a message", null, {}, PNGS, [CLEAR]],
    ["outside every zone without images: still nothing", null, {}, [], [CLEAR]],
    ["a PDF on the canvas: the message", canvas, {}, [], [CLEAR, TOAST]],
    ["a PDF on a card: the message", ref, {}, [], [CLEAR, TOAST]],
    ["three images on a card: the first for the reference", ref, {}, PNGS, [CLEAR, firstInto("ref")]],
    ["three images on the persona slot: the first for the persona", persona, {}, PNGS, [CLEAR, firstInto("persona")]],
    ["a card zone without a card id does nothing", { zone: "generator-ref" }, {}, PNGS, [CLEAR]],
    ["the open templates drawer: into the selected group", drawer, {}, PNGS, [CLEAR, importInto("grp_food")]],
    [
      "the templates tab while the logos drawer is open: switch, then import",
      drawer,
      { activeRailTab: "logos" },
      PNGS,
      [CLEAR, OPEN_TEMPLATES, importInto("grp_food")],
    ],
    [
      "the templates tab while its drawer is closed: open it, then import",
      drawer,
      { drawerOpen: false },
      PNGS,
      [CLEAR, OPEN_TEMPLATES, importInto("grp_food")],
    ],
    ["the drawer showing every group: the default group", drawer, { selectedTemplateGroupId: "all" }, PNGS, [CLEAR, importInto("grp_default")]],
    ["the drawer on a vanished group: the default group", drawer, { selectedTemplateGroupId: "grp_gone" }, PNGS, [CLEAR, importInto("grp_default")]],
    [
      "the picker: into its own group, whatever the drawer shows",
      picker,
      { activeRailTab: "logos", drawerOpen: false },
      PNGS,
      [CLEAR, importInto("grp_travel")],
    ],
    ["the picker showing every group: the default group", picker, { templatePickerModalGroupId: "all" }, PNGS, [CLEAR, importInto("grp_default")]],
    ["the picker on a vanished group: the default group", picker, { templatePickerModalGroupId: "grp_gone" }, PNGS, [CLEAR, importInto("grp_default")]],
    ["an unknown zone does nothing", { zone: "somewhere-else" }, {}, PNGS, [CLEAR]],
  ])("%s", (_name, target, storeChanges, imagePaths, expected) => {
    const store = { ...STORE, activeDropTarget: target, ...storeChanges };
    const steps = decideNativeFileDrop({ payload: payload("drop", imagePaths), target, store, toCanvas: noCanvas });
    expect(steps).toEqual(expected);
  });

  it("places images dropped at canvas point (500, 300) from (360, 160)", () => {
    const steps = decideNativeFileDrop({ payload: payload("drop"), target: canvas, store: STORE, toCanvas: canvasAt500x300 });
    expect(steps).toEqual([CLEAR, { action: "addImageCardsFromPaths", paths: PNGS, position: { x: 360, y: 160 } }]);
  });

  it("leaves the placement to the backend while no canvas has lent its conversion", () => {
    const steps = decideNativeFileDrop({ payload: payload("drop"), target: canvas, store: STORE, toCanvas: noCanvas });
    expect(steps).toEqual([CLEAR, { action: "addImageCardsFromPaths", paths: PNGS }]);
  });

  it("converts the payload's own point", () => {
    const seen: [number, number][] = [];
    const toCanvas = (x: number, y: number) => {
      seen.push([x, y]);
      return { x, y };
    };
    decideNativeFileDrop({ payload: { ...payload("drop"), clientX: 12, clientY: 34 }, target: canvas, store: STORE, toCanvas });
    expect(seen).toEqual([[12, 34]]);
  });

  it("reads a payload without an image list as a drop of no images", () => {
    const broken = { ...payload("drop"), imagePaths: undefined } as unknown as NativeFileDropPayload;
    expect(decideNativeFileDrop({ payload: broken, target: canvas, store: STORE, toCanvas: noCanvas })).toEqual([CLEAR, TOAST]);
  });

  it("ignores an event of a kind it does not know", () => {
    const odd = { ...payload("drop"), kind: "hover" } as unknown as NativeFileDropPayload;
    expect(decideNativeFileDrop({ payload: odd, target: canvas, store: STORE, toCanvas: noCanvas })).toEqual([]);
  });
});
