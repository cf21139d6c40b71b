import { describe, expect, it } from "vitest";
import { filterImageFiles, isImageFileName } from "./imageFiles";

describe("isImageFileName", () => {
  it.each([
    ["cover.png", true],
    ["cover.PNG", true],
    ["photo.JpG", true],
    ["photo.jpeg", true],
    ["still.webp", true],
    ["  spaced.png  ", true],
    ["封面.Jpeg", true],
    ["archive.png.zip", false],
    ["notes.txt", false],
    ["png", false],
    [".gif", false],
    ["cover.png.", false],
    ["cover.pn g", false],
    ["", false],
  ])("%j → %s", (name, expected) => {
    expect(isImageFileName(name)).toBe(expected);
  });
});

describe("filterImageFiles", () => {
  const file = (name: string, type: string) => new File(["x"], name, { type });

  it("keeps images by name or by type, in their order", () => {
    const byName = file("cover.PNG", "");
    const byType = file("scan", "image/webp");
    const jpegType = file("clip", "image/jpeg");
    const text = file("notes.txt", "text/plain");
    const gif = file("anim.gif", "image/gif");
    expect(filterImageFiles([text, byType, gif, byName, jpegType])).toEqual([byType, byName, jpegType]);
  });

  it("reads a browser FileList-like object and gives none for an absent list", () => {
    const png = file("a.png", "image/png");
    const listLike = { 0: png, length: 1 };
    expect(filterImageFiles(listLike)).toEqual([png]);
    expect(filterImageFiles(null)).toEqual([]);
    expect(filterImageFiles(undefined)).toEqual([]);
  });
});
