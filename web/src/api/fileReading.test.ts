import { afterEach, describe, expect, it, vi } from "vitest";
import { fileStem, pathStem, pickImageFileAsDataUrl, readFileAsDataUrl } from "./fileReading";

describe("stems", () => {
  it.each([
    ["a.b.png", "a.b"],
    ["cover.PNG", "cover"],
    ["  封面 终稿 .webp", "封面 终稿"],
    ["no-extension", "no-extension"],
    ["trailing.", "trailing."],
    [".png", ""],
    ["   .jpg", ""],
    ["", ""],
  ])("fileStem of %j is %j", (name, stem) => {
    expect(fileStem({ name })).toBe(stem);
  });

  it.each([
    ["/home/me/a.b.png", "a.b"],
    ["C:\\Users\\me\\Desktop\\爆款 封面.jpeg", "爆款 封面"],
    ["/mixed\\sep/last.webp", "last"],
    ["relative.png", "relative"],
    ["/home/me/folder/", ""],
    ["/home/me/.png", ""],
    ["", ""],
  ])("pathStem of %j is %j", (path, stem) => {
    expect(pathStem(path)).toBe(stem);
  });
});

describe("readFileAsDataUrl", () => {
  afterEach(() => {
    vi.unstubAllGlobals();
  });

  it("reads the whole file with its type", async () => {
    const file = new File([new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0xff])], "a.png", { type: "image/png" });
    await expect(readFileAsDataUrl(file)).resolves.toBe("data:image/png;base64,iVBOR/8=");
  });

  it("fails with the read-error text", async () => {
    class FailingReader {
      onerror: (() => void) | null = null;
      readAsDataURL() {
        queueMicrotask(() => this.onerror?.());
      }
    }
    vi.stubGlobal("FileReader", FailingReader);
    await expect(readFileAsDataUrl(new Blob(["x"]))).rejects.toThrow("读取图片失败");
  });
});

describe("pickImageFileAsDataUrl", () => {
  afterEach(() => {
    vi.restoreAllMocks();
  });

  function openPicker() {
    let opened: HTMLInputElement | null = null;
    vi.spyOn(HTMLInputElement.prototype, "click").mockImplementation(function (this: HTMLInputElement) {
      opened = this;
    });
    const result = pickImageFileAsDataUrl();
    if (!opened) throw new Error("the picker was not opened");
    return { input: opened as HTMLInputElement, result };
  }

  function choose(input: HTMLInputElement, files: File[]) {
    Object.defineProperty(input, "files", { value: files });
    input.dispatchEvent(new Event("change"));
  }

  it("opens a detached image input and reads the first chosen file", async () => {
    const { input, result } = openPicker();
    expect(input.type).toBe("file");
    expect(input.accept).toBe("image/png,image/jpeg,image/webp");
    expect(input.isConnected).toBe(false);
    choose(input, [new File(["ab"], "a.webp", { type: "image/webp" }), new File(["cd"], "b.png")]);
    await expect(result).resolves.toBe("data:image/webp;base64,YWI=");
  });

  it("completes with null for a choice without a file", async () => {
    const { input, result } = openPicker();
    choose(input, []);
    await expect(result).resolves.toBeNull();
  });

  it("completes with null when the picker is dismissed", async () => {
    const { input, result } = openPicker();
    input.dispatchEvent(new Event("cancel"));
    await expect(result).resolves.toBeNull();
  });
});
