import { describe, expect, it } from "vitest";
import { resolveImageSource, sizedImageSource } from "./imageSource";
import { shellAccessOf } from "./shellInterface";
import { loadRealPageInterface } from "./testSupport/realPageInterface";

const kAssetOrigin = "asset://localhost/";
const browser = shellAccessOf({});

describe("resolveImageSource", () => {
  const desktop = loadRealPageInterface().access;

  it.each([
    ["/builtin/templates/tpl_cutout_001.webp", "/builtin/templates/tpl_cutout_001.webp"],
    ["  /builtin/logos/logo_apple.png ", "/builtin/logos/logo_apple.png"],
    ["data:image/png;base64,AAAA", "data:image/png;base64,AAAA"],
    ["blob:app://localhost/1234", "blob:app://localhost/1234"],
    ["https://example.com/a.png", "https://example.com/a.png"],
    ["http://example.com/a.png", "http://example.com/a.png"],
    ["", ""],
    [null, ""],
    [undefined, ""],
  ])("keeps %j loadable as it is in both modes", (value, expected) => {
    expect(resolveImageSource(value, desktop)).toBe(expected);
    expect(resolveImageSource(value, browser)).toBe(expected);
  });

  it("keeps a local path as it is in the browser preview, trimmed", () => {
    expect(resolveImageSource("  /home/me/.local/share/x/covers/a.png ", browser)).toBe(
      "/home/me/.local/share/x/covers/a.png",
    );
  });

  it("turns a trimmed local path into the shell's asset address on the desktop", () => {
    expect(resolveImageSource("  /data/covers/a.png  ", desktop)).toBe(`${kAssetOrigin}%2Fdata%2Fcovers%2Fa.png`);
  });

  // The asset scheme takes everything after the origin up to the first "?" or "#" and
  // percent-decodes it; the address must name exactly the stored path.
  it.each([
    "/home/me/My Covers/cover 1.png",
    "/data/#hash/a#b.png",
    "/data/100%/50%25.png",
    "/data/what?/a?b=c.png",
    "/home/用户/封面 导出/爆款封面_3:4.webp",
    "/data/emoji 😀/a+b&c=d.jpg",
  ])("gives an address that decodes back to %j", (path) => {
    const address = resolveImageSource(path, desktop);
    expect(address.startsWith(kAssetOrigin)).toBe(true);
    const encoded = address.slice(kAssetOrigin.length);
    expect(encoded).not.toMatch(/[?#]/u);
    expect(decodeURIComponent(encoded)).toBe(path);
  });
});

describe("sizedImageSource", () => {
  const desktop = loadRealPageInterface().access;

  it("asks the shell for the copy of a local file, with a path holding ? and # still whole", () => {
    expect(sizedImageSource(" /data/covers/a.png ", 512, desktop)).toBe(`${kAssetOrigin}%2Fdata%2Fcovers%2Fa.png?side=512`);
    const address = sizedImageSource("/data/what?/a#b.png", 256, desktop);
    expect(address).toBe(`${kAssetOrigin}%2Fdata%2Fwhat%3F%2Fa%23b.png?side=256`);
  });

  it.each([
    ["a local file with no size", "/data/covers/a.png", null, desktop, `${kAssetOrigin}%2Fdata%2Fcovers%2Fa.png`],
    ["a local file in the browser preview", "/data/covers/a.png", 512, browser, "/data/covers/a.png"],
    ["a built-in file", "/builtin/templates/t.webp", 512, desktop, "/builtin/templates/t.webp"],
    ["preview data", "data:image/png;base64,AAAA", 512, desktop, "data:image/png;base64,AAAA"],
    ["no file", null, 512, desktop, ""],
  ])("keeps %s as resolveImageSource gives it", (_what, value, side, access, expected) => {
    expect(sizedImageSource(value, side, access)).toBe(expected);
  });
});
