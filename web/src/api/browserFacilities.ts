import { pickImageFileAsDataUrl, readFileAsDataUrl } from "./fileReading";
import type { ErrorPayload } from "./types";

// What the browser preview does itself where the desktop studio would ask the shell.
export interface BrowserFacilities {
  readFileAsDataUrl(file: Blob): Promise<string>;
  pickImageFileAsDataUrl(): Promise<string | null>;
  // The browser's own download of `href`, proposed under `fileName`.
  downloadFile(href: string, fileName: string): void;
  // Enters or leaves the document's full screen; a refusal of the browser is ignored.
  setFullscreen(fullscreen: boolean): Promise<void>;
  openInNewTab(url: string): void;
  // Puts the image at `src` on the clipboard, or fails: a copy is never reported that did not happen.
  copyImageToClipboard(src: string): Promise<void>;
}

export const kClipboardNeedsDesktop: ErrorPayload = {
  code: "UNSUPPORTED",
  message: "当前浏览器无法复制图片，请在 Lumacrest 桌面端中复制",
};

export function browserFacilitiesOf(win: Window): BrowserFacilities {
  const doc = win.document;
  return {
    readFileAsDataUrl,
    pickImageFileAsDataUrl: () => pickImageFileAsDataUrl(doc),
    downloadFile(href, fileName) {
      const link = doc.createElement("a");
      link.href = href;
      link.download = fileName;
      link.rel = "noopener";
      doc.body.appendChild(link);
      link.click();
      link.remove();
    },
    async setFullscreen(fullscreen) {
      try {
        if (fullscreen) await doc.documentElement.requestFullscreen?.();
        else if (doc.fullscreenElement) await doc.exitFullscreen?.();
      } catch {
        // The browser may refuse (no user gesture, a policy); the page stays as it is.
      }
    },
    openInNewTab(url) {
      win.open(url, "_blank", "noopener,noreferrer");
    },
    copyImageToClipboard: (src) => copyImageToClipboard(win, src),
  };
}

async function copyImageToClipboard(win: Window, src: string): Promise<void> {
  const clipboard = win.navigator.clipboard;
  const Item = (win as Window & { ClipboardItem?: typeof ClipboardItem }).ClipboardItem;
  if (!clipboard?.write || !Item) throw { ...kClipboardNeedsDesktop };
  try {
    // The item takes the pending image, so the copy keeps the click's user activation.
    await clipboard.write([new Item({ "image/png": pngOf(win, src) })]);
  } catch {
    throw { ...kClipboardNeedsDesktop };
  }
}

// Browsers write images to the clipboard as PNG only; other formats are drawn and re-encoded.
async function pngOf(win: Window, src: string): Promise<Blob> {
  const response = await win.fetch(src);
  if (!response.ok) throw new Error(`image ${response.status}`);
  const blob = await response.blob();
  if (blob.type === "image/png") return blob;
  const bitmap = await win.createImageBitmap(blob);
  const canvas = win.document.createElement("canvas");
  canvas.width = bitmap.width;
  canvas.height = bitmap.height;
  const context = canvas.getContext("2d");
  if (!context) throw new Error("no 2d context");
  context.drawImage(bitmap, 0, 0);
  bitmap.close();
  return new Promise((resolve, reject) =>
    canvas.toBlob((png) => (png ? resolve(png) : reject(new Error("no png"))), "image/png"),
  );
}
