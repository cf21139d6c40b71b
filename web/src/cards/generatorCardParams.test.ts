import { describe, expect, it } from "vitest";
import type { GeneratorCardParams } from "../api/types";
import { makeParams } from "../store/testing/studioFixtures";
import { modelSwitch, saveRecord, toggledRatios, withAddedId } from "./generatorCardParams";

const texts = { mainTitle: "主标题", subTitle: "副标题", extraPrompt: "补充" };

describe("save record", () => {
  it("overlays the stored parameters with the live texts and keeps every other stored key", () => {
    const stored = {
      ...makeParams({ faceMode: "keep_face_swap_pose", bgPromptText: "海边", titleMode: "manual", titleStyle: "bold" }),
      futureKey: { nested: [1, 2] },
    } as GeneratorCardParams;
    const record = saveRecord(stored, texts);
    expect(record).toEqual({
      ...stored,
      titleMode: "ai_headline",
      titleStyle: "follow_template",
      mainTitle: "主标题",
      subTitle: "副标题",
      extraPrompt: "补充",
    });
    expect(record.futureKey).toBe(stored.futureKey);
    expect(record.faceMode).toBe("keep_face_swap_pose");
  });

  it("gives an empty model id the default model and a resolution the model lacks its pick", () => {
    expect(saveRecord(makeParams({ modelId: "", qualityTier: "4K" }), texts)).toMatchObject({
      modelId: "gpt-image-2-6/sunburst-image-to-image",
      qualityTier: "4K",
    });
    // A stored id the catalog lacks is kept; the first model prices and picks its resolution.
    expect(saveRecord(makeParams({ modelId: "retired/model", qualityTier: "8K" }), texts)).toMatchObject({
      modelId: "retired/model",
      qualityTier: "2K",
    });
    // Seedream 5.5 offers 1K and 2K only.
    expect(saveRecord(makeParams({ modelId: "seedream/5-5-image-to-image", qualityTier: "4K" }), texts)).toMatchObject({
      qualityTier: "2K",
    });
  });

  it("fills absent logo lists with empty ones, and the edit comes last", () => {
    const stored = { ...makeParams() } as Partial<GeneratorCardParams>;
    delete stored.customLogoPaths;
    delete stored.excludedAutoLogoIds;
    delete stored.selectedLogoIds;
    const record = saveRecord(stored as GeneratorCardParams, texts, { mainTitle: "改后", qualityTier: "1K" });
    expect(record.customLogoPaths).toEqual([]);
    expect(record.excludedAutoLogoIds).toEqual([]);
    expect(record.selectedLogoIds).toEqual([]);
    expect(record.mainTitle).toBe("改后");
    expect(record.qualityTier).toBe("1K");
  });
});

describe("ratio toggle", () => {
  it.each([
    { ratios: ["3:4"], ratio: "16:9", next: ["3:4", "16:9"] },
    { ratios: ["3:4", "16:9"], ratio: "3:4", next: ["16:9"] },
    { ratios: ["16:9", "3:4", "9:16"], ratio: "4:3", next: ["16:9", "3:4", "9:16", "4:3"] },
    { ratios: ["3:4"], ratio: "3:4", next: null },
    { ratios: [], ratio: "9:16", next: ["9:16"] },
  ])("$ratio on $ratios gives $next", ({ ratios, ratio, next }) => {
    expect(toggledRatios(ratios, ratio)).toEqual(next);
  });
});

describe("model switch", () => {
  it.each([
    { modelId: "seedream/5-5-image-to-image", current: "4K", tier: "2K" },
    { modelId: "kling-4-0/image", current: "1K", tier: "2K" },
    { modelId: "nano-banana-pro", current: "4K", tier: "4K" },
    { modelId: "flux-2/pro-image-to-image", current: "1K", tier: "1K" },
  ])("to $modelId from $current saves $tier", ({ modelId, current, tier }) => {
    expect(modelSwitch(modelId, current)).toEqual({ modelId, qualityTier: tier });
  });
});

it("adds an id once", () => {
  expect(withAddedId(["a"], "b")).toEqual(["a", "b"]);
  expect(withAddedId(["a", "b"], "a")).toBeNull();
});
