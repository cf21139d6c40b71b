import { describe, expect, it } from "vitest";
import { suggestedExportName } from "./suggestedExportName";

describe("suggested export name", () => {
  it.each([
    ["reserved characters become underscores", "新品/发布: 第1弹?", "3:4", 1_718_000_000, "新品_发布_ 第1弹_3x4_000000.png"],
    ["an empty title falls back", "", "16:9", 1_718_012_345, "Lumacrest封面_16x9_012345.png"],
    ["a blank title falls back", " \u3000 ", "16:9", 1_718_012_345, "Lumacrest封面_16x9_012345.png"],
    ["an absent title falls back", null, "4:3", 7, "Lumacrest封面_4x3_000007.png"],
    ["a title of underscores falls back", "___", "3:4", 1, "Lumacrest封面_3x4_000001.png"],
    ["the cut comes before the underscores go", `${"x".repeat(35)}/y`, "3:4", 0, `${"x".repeat(35)}_3x4_000000.png`],
    ["a negative time counts from its floor", "封面", "9:16", -5.5, "封面_9x16_000006.png"],
    ["control characters never reach the name", "a\u0000b\u0007c\u007fd\te\r\nf", "3:4", 12, "a_b_c_d_e__f_3x4_000012.png"],
  ])("%s", (_case, title, ratio, createdAt, expected) => {
    expect(suggestedExportName(title, ratio, createdAt)).toBe(expected);
  });

  it("cuts by code points, never through an emoji", () => {
    const title = `${"封".repeat(35)}😀😀`;
    expect(suggestedExportName(title, "3:4", 0)).toBe(`${"封".repeat(35)}😀_3x4_000000.png`);
  });

  it("takes the current time when the cover has none", () => {
    expect(suggestedExportName("t", "3:4", undefined, () => 1_718_123_456.9)).toBe("t_3x4_123456.png");
    expect(suggestedExportName("t", "3:4", Number.NaN, () => 42)).toBe("t_3x4_000042.png");
  });
});
