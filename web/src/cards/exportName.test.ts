import { describe, expect, it } from "vitest";
import { exportExtensionOf, suggestedExportName } from "./exportName";

const png = "/data/covers/cov_1.png";

describe("suggested export name", () => {
  it.each([
    { title: "新品/发布: 第1弹?", ratio: "3:4", createdAt: 1_718_000_000, name: "新品_发布_ 第1弹_3x4_000000.png" },
    { title: "", ratio: "16:9", createdAt: 1_718_012_345, name: "Lumacrest封面_16x9_012345.png" },
    { title: "  \u3000 ", ratio: "16:9", createdAt: 1_718_012_345, name: "Lumacrest封面_16x9_012345.png" },
    { title: null, ratio: "16:9", createdAt: 1_718_012_345, name: "Lumacrest封面_16x9_012345.png" },
    { title: "____", ratio: "16:9", createdAt: 1_718_012_345, name: "Lumacrest封面_16x9_012345.png" },
    { title: `${"x".repeat(35)}/y`, ratio: "3:4", createdAt: 7, name: `${"x".repeat(35)}_3x4_000007.png` },
    { title: "封面", ratio: "3:4", createdAt: -5.5, name: "封面_3x4_000006.png" },
    { title: "封面", ratio: "9:16", createdAt: 1_718_000_001.9, name: "封面_9x16_000001.png" },
    // Only the first ":" of a ratio becomes "x".
    { title: "封面", ratio: "1:2:3", createdAt: 1, name: "封面_1x2:3_000001.png" },
  ])("$title at $ratio and $createdAt gives $name", ({ title, ratio, createdAt, name }) => {
    expect(suggestedExportName({ title, aspectRatio: ratio, createdAt, source: png })).toBe(name);
  });

  it("replaces every control character and the characters file systems refuse", () => {
    const title = 'a\tb\rc\nd\u0000e\u001Ff\u007Fg\\h*i"j<k>l|m';
    expect(suggestedExportName({ title, aspectRatio: "3:4", createdAt: 1, source: png })).toBe(
      "a_b_c_d_e_f_g_h_i_j_k_l_m_3x4_000001.png",
    );
  });

  it("cuts the stem by code points, so an emoji across the cut stays whole", () => {
    const title = `${"x".repeat(35)}😀tail`;
    expect(suggestedExportName({ title, aspectRatio: "3:4", createdAt: 1, source: png })).toBe(
      `${"x".repeat(35)}😀_3x4_000001.png`,
    );
    const cjk = "封".repeat(40);
    expect(suggestedExportName({ title: cjk, aspectRatio: "3:4", createdAt: 1, source: png })).toBe(
      `${"封".repeat(36)}_3x4_000001.png`,
    );
  });

  it("trims before the cut, and strips underscores only after it", () => {
    // The cut keeps 36 characters of which the last is an underscore; it goes, the leading one too.
    const title = `  _${"y".repeat(34)}:zzz  `;
    expect(suggestedExportName({ title, aspectRatio: "4:3", createdAt: 1, source: png })).toBe(
      `${"y".repeat(34)}_4x3_000001.png`,
    );
  });

  it("uses the current second when the creation time is absent or not a number", () => {
    const now = 1_718_123_456_789;
    for (const createdAt of [null, undefined, Number.NaN]) {
      expect(suggestedExportName({ title: "封面", aspectRatio: "3:4", createdAt, source: png }, now)).toBe(
        "封面_3x4_123456.png",
      );
    }
  });

  it("keeps the stored file's own extension", () => {
    const name = (source: string | null) =>
      suggestedExportName({ title: "封面", aspectRatio: "3:4", createdAt: 1_718_000_000, source });
    expect(name("/data/covers/cov_1.jpg")).toBe("封面_3x4_000000.jpg");
    expect(name("/data/uploads/photo.JPEG")).toBe("封面_3x4_000000.jpg");
    expect(name("/data/covers/cov_1.webp")).toBe("封面_3x4_000000.webp");
    expect(name(null)).toBe("封面_3x4_000000.png");
  });
});

describe("export extension", () => {
  it.each([
    ["/data/covers/a.png", "png"],
    ["/data/covers/a.PNG", "png"],
    ["/data/covers/a.jpg", "jpg"],
    ["/data/covers/a.jpeg", "jpg"],
    ["/data/covers/a.WebP", "webp"],
    ["/data/covers/a.jpg.png", "png"],
    ["/data/covers/noextension", "png"],
    ["/data/covers.jpg/a", "png"],
    ["data:image/jpeg;base64,/9j/4AAQ", "jpg"],
    ["data:image/webp;base64,UklGR", "webp"],
    ["data:image/png;base64,iVBOR", "png"],
    ["/builtin/templates/tpl_cutout_001.webp", "webp"],
    ["", "png"],
  ])("%s keeps %s", (source, extension) => {
    expect(exportExtensionOf(source)).toBe(extension);
  });
});
