import { beforeEach, describe, expect, it, vi } from "vitest";
import { documentElementsFromPoint, hitTestDropZone } from "./hitTest";
import type { DropTarget } from "../store/studioState";

// A page in the shape the studio draws it: the rail with the templates drawer, the canvas with
// two overlapping generator cards (one with a persona slot and an open logo picker) and a result
// card, the template picker with its backdrop, and the API key dialog.
const PAGE = `
  <div id="app">
    <nav id="rail"><button id="templates-tab" data-drop-zone="template-library">模板</button></nav>
    <aside id="drawer" data-drop-zone="template-library"><div id="drawer-grid"></div></aside>
    <main id="canvas" data-drop-zone="infinite-canvas">
      <div id="card-a" data-drop-zone="generator-ref" data-card-id="gen_a">
        <h3 id="card-a-title">标题</h3>
        <div id="persona-a" data-drop-zone="generator-persona" data-card-id="gen_a"><img id="persona-a-img" /></div>
        <div id="logo-picker" role="dialog"><button id="logo-option">logo</button></div>
      </div>
      <div id="card-b" data-drop-zone="generator-ref" data-card-id="gen_b"><h3 id="card-b-title">B</h3></div>
      <div id="card-blank-id" data-drop-zone="generator-ref" data-card-id=""></div>
      <div id="result-card"><img id="result-img" /></div>
      <div id="mystery" data-drop-zone="somewhere-else"><span id="mystery-inner"></span></div>
    </main>
    <div id="picker-backdrop" role="dialog">
      <div id="picker-panel" data-drop-zone="template-library-modal"><div id="picker-grid"></div></div>
    </div>
    <div id="key-dialog" role="dialog"><div id="key-panel"><input id="key-input" /></div></div>
  </div>`;

function byIds(...ids: string[]): Element[] {
  return ids.map((id) => {
    const element = document.getElementById(id);
    if (!element) throw new Error(`no element ${id}`);
    return element;
  });
}

// Browsers list every box under the point, topmost first, ancestors included; the root pair ends it.
const stack =
  (...ids: string[]) =>
  () => [...byIds(...ids), document.body, document.documentElement];

beforeEach(() => {
  document.body.innerHTML = PAGE;
});

describe("hitTestDropZone", () => {
  it.each<[string, string[], DropTarget | null]>([
    ["the persona slot wins over its card", ["persona-a-img", "persona-a", "card-a", "canvas", "app"], { zone: "generator-persona", cardId: "gen_a" }],
    ["the card's title is the reference zone", ["card-a-title", "card-a", "canvas", "app"], { zone: "generator-ref", cardId: "gen_a" }],
    ["empty canvas", ["canvas", "app"], { zone: "infinite-canvas" }],
    ["a result card counts as canvas", ["result-img", "result-card", "canvas", "app"], { zone: "infinite-canvas" }],
    ["the upper of two overlapping cards", ["card-b-title", "card-b", "card-a", "canvas", "app"], { zone: "generator-ref", cardId: "gen_b" }],
    ["a card with a blank id gives no card id", ["card-blank-id", "canvas", "app"], { zone: "generator-ref" }],
    ["the templates tab button", ["templates-tab", "rail", "app"], { zone: "template-library" }],
    ["the templates drawer", ["drawer-grid", "drawer", "app"], { zone: "template-library" }],
    ["an unknown zone is skipped, the canvas below still counts", ["mystery-inner", "mystery", "canvas", "app"], { zone: "infinite-canvas" }],
    ["outside every zone", ["app"], null],
    [
      "the template picker's panel above the canvas",
      ["picker-grid", "picker-panel", "picker-backdrop", "card-a-title", "card-a", "canvas", "app"],
      { zone: "template-library-modal" },
    ],
    [
      "the picker's backdrop lets drops reach the card beneath",
      ["picker-backdrop", "card-a-title", "card-a", "canvas", "app"],
      { zone: "generator-ref", cardId: "gen_a" },
    ],
    ["the picker's backdrop over the drawer", ["picker-backdrop", "drawer-grid", "drawer", "app"], { zone: "template-library" }],
    ["the API key dialog blocks the canvas", ["key-input", "key-panel", "key-dialog", "canvas", "app"], null],
    ["the API key dialog's own backdrop blocks too", ["key-dialog", "card-a-title", "card-a", "canvas", "app"], null],
    ["a logo picker panel blocks the card and canvas beneath", ["logo-option", "logo-picker", "card-a", "canvas", "app"], null],
    ["the topmost dialog decides: a key dialog over the picker", ["key-panel", "key-dialog", "picker-panel", "picker-backdrop", "canvas"], null],
  ])("%s", (_name, ids, expected) => {
    expect(hitTestDropZone(10, 20, stack(...ids))).toEqual(expected);
  });

  it("gives none for an empty stack", () => {
    expect(hitTestDropZone(10, 20, () => [])).toBeNull();
  });

  it.each([
    [-1, -1],
    [-1, 20],
    [10, -0.5],
    [Number.NaN, 20],
    [10, Number.POSITIVE_INFINITY],
  ])("never asks the document about (%s, %s)", (x, y) => {
    const query = vi.fn(stack("canvas"));
    expect(hitTestDropZone(x, y, query)).toBeNull();
    expect(query).not.toHaveBeenCalled();
  });

  it("passes the point to the query", () => {
    const query = vi.fn(stack("canvas"));
    hitTestDropZone(0, 7.5, query);
    expect(query).toHaveBeenCalledWith(0, 7.5);
  });
});

describe("documentElementsFromPoint", () => {
  it("uses the document's full query where it exists", () => {
    const canvas = byIds("canvas")[0];
    const doc = { elementsFromPoint: vi.fn(() => [canvas, document.body]) } as unknown as Document;
    expect(documentElementsFromPoint(doc)(3, 4)).toEqual([canvas, document.body]);
    expect(doc.elementsFromPoint).toHaveBeenCalledWith(3, 4);
  });

  it("falls back to the single-element query", () => {
    const canvas = byIds("canvas")[0];
    const withOne = { elementFromPoint: () => canvas } as unknown as Document;
    const withNone = { elementFromPoint: () => null } as unknown as Document;
    expect(documentElementsFromPoint(withOne)(3, 4)).toEqual([canvas]);
    expect(documentElementsFromPoint(withNone)(3, 4)).toEqual([]);
    expect(hitTestDropZone(3, 4, documentElementsFromPoint(withOne))).toEqual({ zone: "infinite-canvas" });
  });
});
