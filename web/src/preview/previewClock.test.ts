import { describe, expect, it } from "vitest";
import { createPreviewClock } from "./previewClock";

describe("the preview clock", () => {
  it.each([
    [0, "000"],
    [0.5, "iii"],
    [0.999_999, "zzz"],
    // A source that strays out of [0, 1) still gives characters of the alphabet.
    [1, "zzz"],
    [-0.25, "000"],
  ])("turns random %d into identifier characters %s", (value, characters) => {
    expect(createPreviewClock({ random: () => value }).randomChars(3)).toBe(characters);
  });

  it("spreads the characters over 0-9a-z", () => {
    let step = 0;
    const clock = createPreviewClock({ random: () => (step++ % 36) / 36 });

    expect(clock.randomChars(36)).toBe("0123456789abcdefghijklmnopqrstuvwxyz");
  });

  it("stamps records in whole seconds, rounded down", () => {
    const clock = createPreviewClock({ now: () => 1_765_432_100_999 });

    expect([clock.nowMillis(), clock.nowSeconds()]).toEqual([1_765_432_100_999, 1_765_432_100]);
  });
});
