import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { NativeFileDropPayload } from "../api/types";
import { lendScreenToCanvas } from "../dropZones/screenToCanvasBridge";
import { deferred } from "../store/testing/fakeStudioClient";
import { makeGeneratorCard, makeImageCard, makeSnapshot } from "../store/testing/studioFixtures";
import { freshPage, toastTexts } from "./testing/mockedPage";
import { useNativeFileDropRouting } from "./useNativeFileDropRouting";
import { useWindowFileDragGuards } from "./useWindowFileDragGuards";

vi.mock("../store/useStudioStore", async () => (await import("./testing/mockedPage")).storeModule());
vi.mock("../api/commandClient", async () => (await import("./testing/mockedPage")).clientModule());

// The page's drop zones as the routing finds them: each point names the stack of elements there,
// topmost first, as the browser's elements-from-point query would.
function buildZones() {
  document.body.innerHTML = `
    <aside data-drop-zone="template-library"><p id="drawer-text">模板库</p></aside>
    <main data-drop-zone="infinite-canvas" id="canvas">
      <div data-drop-zone="generator-ref" data-card-id="gen_1" id="card">
        <h3 id="card-title">生成器</h3>
        <div data-drop-zone="generator-persona" data-card-id="gen_1" id="persona"></div>
      </div>
    </main>
    <div role="dialog" id="key-dialog"><div id="key-panel"></div></div>`;
  const byId = (id: string) => document.getElementById(id)!;
  const stacks: Record<string, Element[]> = {
    "10,10": [byId("drawer-text"), document.querySelector("aside")!],
    "100,100": [byId("persona"), byId("card"), byId("canvas")],
    "100,80": [byId("card-title"), byId("card"), byId("canvas")],
    "500,300": [byId("canvas")],
    "700,700": [byId("key-panel"), byId("key-dialog"), byId("canvas")],
  };
  document.elementsFromPoint = (x: number, y: number) => stacks[`${x},${y}`] ?? [];
}

function Routing() {
  useNativeFileDropRouting();
  useWindowFileDragGuards();
  return null;
}

// The page with the routing mounted and the shell's handler in hand.
function routedPage() {
  const page = freshPage(
    {},
    makeSnapshot("proj_a", { generatorCards: [makeGeneratorCard("gen_1")], imageCards: [makeImageCard("img_1")] }),
  );
  let handler: ((payload: NativeFileDropPayload) => void) | null = null;
  const unsubscribe = vi.fn(async () => undefined);
  page.client.onNativeFileDrop.mockImplementation(async (given) => {
    handler = given;
    return unsubscribe;
  });
  const view = render(<Routing />);
  const push = (kind: NativeFileDropPayload["kind"], x: number, y: number, imagePaths: string[] = [], paths = imagePaths) =>
    act(() => handler!({ kind, clientX: x, clientY: y, paths, imagePaths }));
  return { ...page, view, push, unsubscribe };
}

beforeEach(buildZones);
afterEach(() => {
  cleanup();
  lendScreenToCanvas(null);
});

describe("the operating system's file drops", () => {
  it("follows the zone under the pointer, writing the store only when it changes", async () => {
    const page = routedPage();
    await act(async () => undefined);
    const writes = vi.fn();
    page.store.subscribe(writes);

    page.push("enter", 100, 100);
    expect(page.store.getState().activeDropTarget).toEqual({ zone: "generator-persona", cardId: "gen_1" });
    page.push("over", 100, 100);
    page.push("over", 100, 100);
    expect(writes).toHaveBeenCalledTimes(1);
    page.push("over", 100, 80);
    expect(page.store.getState().activeDropTarget).toEqual({ zone: "generator-ref", cardId: "gen_1" });
    page.push("over", 500, 300);
    expect(page.store.getState().activeDropTarget).toEqual({ zone: "infinite-canvas" });
    page.push("leave", -1, -1);
    expect(page.store.getState().activeDropTarget).toBeNull();
    expect(writes).toHaveBeenCalledTimes(4);
  });

  it("targets nothing under a dialog and does nothing with a drop there", async () => {
    const page = routedPage();
    await act(async () => undefined);
    page.push("enter", 700, 700);
    expect(page.store.getState().activeDropTarget).toBeNull();
    page.push("drop", 700, 700, ["/home/me/a.png"]);
    expect(toastTexts()).toEqual([]);
    expect(page.client.createCanvasImageCardsFromPaths).not.toHaveBeenCalled();
  });

  it("places dropped images under the pointer on the canvas, 312 apart", async () => {
    const page = routedPage();
    await act(async () => undefined);
    lendScreenToCanvas((x, y) => ({ x, y }));
    page.client.createCanvasImageCardsFromPaths.mockResolvedValue([]);
    const paths = ["/home/me/1.png", "/home/me/2.png", "/home/me/3.png"];
    page.push("over", 500, 300);
    page.push("drop", 500, 300, paths);
    expect(page.store.getState().activeDropTarget).toBeNull();
    expect(page.client.createCanvasImageCardsFromPaths).toHaveBeenCalledWith("proj_a", paths, 360, 160);
  });

  it("opens the templates drawer for a drop on it and imports into the default group for a vanished one", async () => {
    const page = routedPage();
    await act(async () => undefined);
    act(() => page.store.setState({ activeRailTab: "logos", drawerOpen: true, selectedTemplateGroupId: "grp_gone" }));
    const library = deferred<{ groups: []; templates: [] }>();
    page.client.importDroppedTemplatesFromPaths.mockReturnValue(library.promise);
    page.push("drop", 10, 10, ["/home/me/模板.webp"]);
    expect(page.store.getState()).toMatchObject({ activeRailTab: "templates", drawerOpen: true });
    expect(page.client.importDroppedTemplatesFromPaths).toHaveBeenCalledWith("grp_default", ["/home/me/模板.webp"]);
  });

  it("uses only the first image for a card's reference slot, and says so when no file is an image", async () => {
    const page = routedPage();
    await act(async () => undefined);
    page.client.importDroppedAdHocImageFromPath.mockReturnValue(new Promise(() => undefined));
    page.push("drop", 100, 80, ["/home/me/1.png", "/home/me/2.png"]);
    expect(page.client.importDroppedAdHocImageFromPath.mock.calls).toEqual([["/home/me/1.png"]]);
    page.push("drop", 100, 100, [], ["/home/me/menu.pdf"]);
    expect(toastTexts()).toEqual(["info:当前仅支持拖入 PNG / JPG / WebP 格式的图片文件"]);
  });

  it("ignores what is not a drop event", async () => {
    const page = routedPage();
    await act(async () => undefined);
    const writes = vi.fn();
    page.store.subscribe(writes);
    expect(() => act(() => (page.client.onNativeFileDrop.mock.calls[0][0] as (value: unknown) => void)(null))).not.toThrow();
    expect(writes).not.toHaveBeenCalled();
  });

  it("ends its subscription when the root goes away, also one that completes only afterwards", async () => {
    const page = routedPage();
    await act(async () => undefined);
    page.view.unmount();
    expect(page.unsubscribe).toHaveBeenCalledTimes(1);

    const late = deferred<() => Promise<void>>();
    const lateEnd = vi.fn(async () => undefined);
    let lateHandler: ((payload: NativeFileDropPayload) => void) | null = null;
    page.client.onNativeFileDrop.mockImplementation((given) => {
      lateHandler = given;
      return late.promise;
    });
    const second = render(<Routing />);
    second.unmount();
    await act(async () => late.resolve(lateEnd));
    expect(lateEnd).toHaveBeenCalledTimes(1);
    act(() => lateHandler!({ kind: "enter", clientX: 500, clientY: 300, paths: [], imagePaths: [] }));
    expect(page.store.getState().activeDropTarget).toBeNull();
  });
});

describe("the window's file-drag guards", () => {
  const drag = (type: "dragover" | "drop" | "dragend", types: string[]) => {
    const event = new Event(type, { bubbles: true, cancelable: true });
    Object.defineProperty(event, "dataTransfer", { value: { types, files: [] } });
    window.dispatchEvent(event);
    return event.defaultPrevented;
  };

  it("keeps a file let go outside every zone out of the page, and lets other drags be", async () => {
    routedPage();
    expect(drag("dragover", ["Files"])).toBe(true);
    expect(drag("drop", ["Files"])).toBe(true);
    expect(drag("dragover", ["application/lumacrest-template-id"])).toBe(false);
    expect(drag("drop", ["text/plain"])).toBe(false);
  });

  it("clears the drop target when any drag ends", () => {
    const page = routedPage();
    act(() => page.store.getState().setActiveDropTarget({ zone: "infinite-canvas" }));
    act(() => void drag("dragend", ["application/lumacrest-template-id"]));
    expect(page.store.getState().activeDropTarget).toBeNull();
  });

  it("stops guarding once the root goes away", () => {
    const page = routedPage();
    page.view.unmount();
    expect(drag("dragover", ["Files"])).toBe(false);
  });
});
