import { describe, expect, it } from "vitest";
import { droppedImageCardsPosition, droppedTemplateCardPosition } from "./dropPlacement";

describe("placement of dropped cards", () => {
  it("puts images dropped at (500, 300) from (360, 160) and a template's card at (320, 220)", () => {
    expect(droppedImageCardsPosition({ x: 500, y: 300 })).toEqual({ x: 360, y: 160 });
    expect(droppedTemplateCardPosition({ x: 500, y: 300 })).toEqual({ x: 320, y: 220 });
  });
});
