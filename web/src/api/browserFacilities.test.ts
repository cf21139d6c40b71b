import { afterEach, describe, expect, it, vi } from "vitest";
import { browserFacilitiesOf, kClipboardNeedsDesktop } from "./browserFacilities";

afterEach(() => {
  vi.restoreAllMocks();
});

describe("browser facilities", () => {
  const browser = browserFacilitiesOf(window);

  it("downloads through a clicked link under the proposed name", () => {
    const clicked: { href: string; download: string; connected: boolean }[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push({ href: this.getAttribute("href") ?? "", download: this.download, connected: this.isConnected });
    });
    browser.downloadFile("data:image/png;base64,AAAA", "爆款封面_3x4.png");
    expect(clicked).toEqual([{ href: "data:image/png;base64,AAAA", download: "爆款封面_3x4.png", connected: true }]);
    expect(document.querySelectorAll("a")).toHaveLength(0);
  });

  it("opens a new tab without opener or referrer", () => {
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    browser.openInNewTab("https://kie.ai/api-key");
    expect(open).toHaveBeenCalledWith("https://kie.ai/api-key", "_blank", "noopener,noreferrer");
  });

  describe("full screen", () => {
    function stubDocument(fullscreenElement: Element | null) {
      const request = vi.fn(() => Promise.reject(new TypeError("Permissions check failed")));
      const exit = vi.fn(() => Promise.resolve());
      Object.defineProperty(document.documentElement, "requestFullscreen", { value: request, configurable: true });
      Object.defineProperty(document, "exitFullscreen", { value: exit, configurable: true });
      Object.defineProperty(document, "fullscreenElement", { value: fullscreenElement, configurable: true });
      return { request, exit };
    }

    it("asks for full screen and ignores a refusal", async () => {
      const { request } = stubDocument(null);
      await expect(browser.setFullscreen(true)).resolves.toBeUndefined();
      expect(request).toHaveBeenCalledTimes(1);
    });

    it("leaves full screen only when the document is in it", async () => {
      const outside = stubDocument(null);
      await browser.setFullscreen(false);
      expect(outside.exit).not.toHaveBeenCalled();
      const inside = stubDocument(document.body);
      await browser.setFullscreen(false);
      expect(inside.exit).toHaveBeenCalledTimes(1);
    });
  });

  describe("copying an image", () => {
    class FakeClipboardItem {
      readonly items: Record<string, Promise<Blob>>;
      constructor(items: Record<string, Promise<Blob>>) {
        this.items = items;
      }
    }

    function fakeWindow(options: { write?: (items: FakeClipboardItem[]) => Promise<void>; status?: number }) {
      const png = new Blob(["png"], { type: "image/png" });
      const written: Blob[] = [];
      const write =
        options.write ??
        (async (items: FakeClipboardItem[]) => {
          written.push(await items[0].items["image/png"]);
        });
      const win = {
        document,
        navigator: { clipboard: { write } },
        ClipboardItem: FakeClipboardItem,
        fetch: async () => ({ ok: (options.status ?? 200) < 300, status: options.status ?? 200, blob: async () => png }),
      };
      return { facilities: browserFacilitiesOf(win as unknown as Window), written, png };
    }

    it("writes a PNG image to the clipboard", async () => {
      const { facilities, written, png } = fakeWindow({});
      await facilities.copyImageToClipboard("/builtin/logos/a.png");
      expect(written).toEqual([png]);
    });

    it.each([
      ["the browser refuses the write", { write: () => Promise.reject(new DOMException("denied", "NotAllowedError")) }],
      ["the image cannot be read", { status: 404 }],
    ])("says it needs the desktop studio when %s", async (_name, options) => {
      const { facilities } = fakeWindow(options);
      await expect(facilities.copyImageToClipboard("/x.png")).rejects.toEqual(kClipboardNeedsDesktop);
    });

    it("says it needs the desktop studio without a clipboard", async () => {
      await expect(browser.copyImageToClipboard("/x.png")).rejects.toEqual(kClipboardNeedsDesktop);
    });
  });
});
