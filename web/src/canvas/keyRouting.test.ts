import { beforeEach, describe, expect, it } from "vitest";
import { isTypingTarget, routeCanvasKeyDown, routeCanvasKeyUp, type CanvasKeyEvent, type CanvasKeyState } from "./keyRouting";

const PAGE = `
  <div id="canvas" tabindex="0">
    <button id="card-button">派生</button>
    <input id="title-input" value="新品发布" />
    <textarea id="prompt"></textarea>
    <select id="ratio"><option>3:4</option></select>
    <label id="field-label"><input id="nested-input" /></label>
    <div contenteditable="true" id="editor"><b id="editor-bold">粗</b></div>
    <div contenteditable="" id="bare-editor"></div>
    <div contenteditable="false" id="not-editor"><span id="not-editor-span"></span></div>
  </div>`;

beforeEach(() => {
  document.body.innerHTML = PAGE;
});

const el = (id: string) => document.getElementById(id)!;

function keyDown(key: string, changes: Partial<CanvasKeyEvent> = {}): CanvasKeyEvent {
  const code = key === " " ? "Space" : key.length === 1 ? `Key${key.toUpperCase()}` : key;
  return { key, code, ctrlKey: false, metaKey: false, isComposing: false, target: document.body, ...changes };
}

const CALM: CanvasKeyState = { dialogOpen: false, selectedCount: 0, maximized: false };
const SELECTED: CanvasKeyState = { ...CALM, selectedCount: 2 };

describe("routeCanvasKeyDown", () => {
  it.each<[string, () => CanvasKeyEvent, CanvasKeyState, string, boolean]>([
    ["Space on the canvas holds panning", () => keyDown(" ", { target: el("canvas") }), CALM, "spaceDown", true],
    ["Space on a focused button holds panning and never presses it", () => keyDown(" ", { target: el("card-button") }), CALM, "spaceDown", true],
    ["a repeat of Space keeps holding", () => keyDown(" ", { repeat: true, target: el("card-button") }), SELECTED, "spaceDown", true],
    ["Space is the physical key, whatever it types", () => keyDown("　", { code: "Space" }), CALM, "spaceDown", true],
    ["Space in a title input types a space", () => keyDown(" ", { target: el("title-input") }), CALM, "none", false],
    ["Space while a dialog is open is the dialog's", () => keyDown(" ", { target: el("card-button") }), { ...CALM, dialogOpen: true }, "none", false],
    ["Space while composing is the input method's", () => keyDown(" ", { isComposing: true }), CALM, "none", false],
    ["Ctrl+A selects every card", () => keyDown("a", { ctrlKey: true }), CALM, "selectAll", true],
    ["Cmd+A selects every card", () => keyDown("a", { metaKey: true }), SELECTED, "selectAll", true],
    ["Ctrl+Shift+A too", () => keyDown("A", { ctrlKey: true }), CALM, "selectAll", true],
    ["a plain a does nothing", () => keyDown("a"), CALM, "none", false],
    ["Cmd+A in a title input selects its text", () => keyDown("a", { metaKey: true, target: el("title-input") }), SELECTED, "none", false],
    ["Delete with cards selected asks to delete them", () => keyDown("Delete"), SELECTED, "requestDelete", true],
    ["Backspace with cards selected asks to delete them", () => keyDown("Backspace", { target: el("card-button") }), SELECTED, "requestDelete", true],
    ["Delete with nothing selected does nothing", () => keyDown("Delete"), CALM, "none", false],
    ["Backspace in a title input edits it", () => keyDown("Backspace", { target: el("title-input") }), SELECTED, "none", false],
    ["Backspace in a field inside a label edits it", () => keyDown("Backspace", { target: el("nested-input") }), SELECTED, "none", false],
    ["Delete while the delete dialog is open does nothing more", () => keyDown("Delete"), { ...SELECTED, dialogOpen: true }, "none", false],
    ["Escape clears the selection", () => keyDown("Escape"), SELECTED, "clearSelection", true],
    ["Escape while maximized restores the canvas and keeps the selection", () => keyDown("Escape"), { ...SELECTED, maximized: true }, "restoreCanvas", true],
    ["Escape while maximized with nothing selected restores the canvas", () => keyDown("Escape"), { ...CALM, maximized: true }, "restoreCanvas", true],
    ["Escape with nothing to do", () => keyDown("Escape"), CALM, "none", false],
    ["Escape with the lightbox open does nothing on the canvas", () => keyDown("Escape"), { ...SELECTED, maximized: true, dialogOpen: true }, "none", false],
    ["Escape while composing cancels the composition only", () => keyDown("Escape", { isComposing: true }), SELECTED, "none", false],
    ["Delete in a text area", () => keyDown("Delete", { target: el("prompt") }), SELECTED, "none", false],
    ["Ctrl+A on a select", () => keyDown("a", { ctrlKey: true, target: el("ratio") }), CALM, "none", false],
    ["Backspace inside an editable element", () => keyDown("Backspace", { target: el("editor-bold") }), SELECTED, "none", false],
    ["Backspace in a non-editable element", () => keyDown("Backspace", { target: el("not-editor-span") }), SELECTED, "requestDelete", true],
    ["a key aimed at the window itself", () => keyDown("Delete", { target: window }), SELECTED, "requestDelete", true],
    ["an unrelated key", () => keyDown("Enter"), SELECTED, "none", false],
  ])("%s", (_name, event, state, type, preventDefault) => {
    expect(routeCanvasKeyDown(event(), state)).toEqual({ type, preventDefault });
  });
});

describe("a real keyboard event", () => {
  it("routes as its plain fields do", () => {
    const seen: string[] = [];
    window.addEventListener("keydown", (event) => seen.push(routeCanvasKeyDown(event, SELECTED).type), { once: true });
    el("card-button").dispatchEvent(new KeyboardEvent("keydown", { key: " ", code: "Space", bubbles: true }));
    window.addEventListener("keydown", (event) => seen.push(routeCanvasKeyDown(event, SELECTED).type), { once: true });
    el("title-input").dispatchEvent(new KeyboardEvent("keydown", { key: "Backspace", code: "Backspace", bubbles: true }));
    expect(seen).toEqual(["spaceDown", "none"]);
  });
});

describe("routeCanvasKeyUp", () => {
  it("ends panning on letting go of Space, even in a field", () => {
    expect(routeCanvasKeyUp({ code: "Space" })).toEqual({ type: "spaceUp", preventDefault: false });
    expect(routeCanvasKeyUp(keyDown(" ", { target: el("title-input") }))).toEqual({ type: "spaceUp", preventDefault: false });
    expect(routeCanvasKeyUp({ code: "KeyA" })).toEqual({ type: "none", preventDefault: false });
  });
});

describe("isTypingTarget", () => {
  it.each([
    ["title-input", true],
    ["prompt", true],
    ["ratio", true],
    ["nested-input", true],
    ["editor", true],
    ["editor-bold", true],
    ["bare-editor", true],
    ["not-editor", false],
    ["not-editor-span", false],
    ["card-button", false],
    ["canvas", false],
  ])("#%s → %s", (id, expected) => {
    expect(isTypingTarget(el(id))).toBe(expected);
  });

  it("is false for targets that are not elements", () => {
    expect(isTypingTarget(null)).toBe(false);
    expect(isTypingTarget(window)).toBe(false);
    expect(isTypingTarget(document)).toBe(false);
  });
});
