import { describe, expect, it } from "vitest";
import { indexLogoKeywords } from "../rules/autoLogoMatch";
import { lookupModel } from "../rules/modelCatalog";
import { makeGeneratorCard, makeParams, makeProductLogo } from "../store/testing/studioFixtures";
import { cardLogos, cardModel, cardPriceOf, cardWorkflow, showsTypographyWarning } from "./generatorCardDerived";

const workflows = [
  { workflow_id: "viral_cover_recreate_v1", requires_persona: true },
  { workflow_id: "cover_retitle_rebg_v1", requires_persona: false },
];

describe("card workflow", () => {
  it.each([
    { list: workflows, id: "cover_retitle_rebg_v1", found: "cover_retitle_rebg_v1", persona: false },
    { list: workflows, id: "viral_cover_recreate_v1", found: "viral_cover_recreate_v1", persona: true },
    { list: [workflows[1], workflows[0]], id: "unknown", found: "cover_retitle_rebg_v1", persona: false },
    { list: [{ workflow_id: "no_flag" }], id: "no_flag", found: "no_flag", persona: true },
    { list: [], id: "viral_cover_recreate_v1", found: undefined, persona: true },
  ])("$id among $list.length workflows", ({ list, id, found, persona }) => {
    const result = cardWorkflow(list, id);
    expect(result.workflow?.workflow_id).toBe(found);
    expect(result.personaRequired).toBe(persona);
  });
});

describe("card logos", () => {
  const library = indexLogoKeywords([
    makeProductLogo("pix", { name: "Pix", keywords: ["pix"] }),
    makeProductLogo("qy", { name: "青柚", keywords: ["青柚"] }),
    makeProductLogo("notion", { name: "Notion", keywords: ["Notion"] }),
  ]);
  const texts = (mainTitle: string, subTitle = "", extraPrompt = "") => ({ mainTitle, subTitle, extraPrompt });

  it("matches the live texts, keeps exclusions apart and shows hand-picked logos not matched", () => {
    const card = makeGeneratorCard("gen_1", {
      params: makeParams({
        excludedAutoLogoIds: ["qy"],
        selectedLogoIds: ["pix", "gone", "notion"],
        customLogoPaths: ["/data/logos/a.png"],
      }),
    });
    const logos = cardLogos(card, library, texts("用pix做图", "青柚ai"));
    expect(logos.activeAutoLogos.map((logo) => logo.id)).toEqual(["pix"]);
    expect(logos.dismissedAutoLogos.map((logo) => logo.id)).toEqual(["qy"]);
    // "pix" is matched and counted once as automatic; "gone" is no longer in the library.
    expect(logos.shownSelectedLogos.map((logo) => logo.id)).toEqual(["notion"]);
    expect(logos.customLogoPaths).toEqual(["/data/logos/a.png"]);
  });

  it("counts a hand-picked logo that the texts match once in the price", () => {
    const card = makeGeneratorCard("gen_1", {
      workflowId: "cover_retitle_rebg_v1",
      params: makeParams({ modelId: "kling-4-0/image", qualityTier: "2K", selectedLogoIds: ["pix"], aspectRatios: ["3:4"] }),
    });
    const logos = cardLogos(card, library, texts("pix 新品"));
    // One reference cover and one logo at 0.8 credits each on a 16-credit base.
    expect(cardPriceOf(card, false, "2K", logos)).toEqual({ refCount: 2, perImage: 17.6, total: 17.6 });
  });

  it("treats absent lists as empty", () => {
    const params = { ...makeParams() } as Record<string, unknown>;
    delete params.selectedLogoIds;
    delete params.excludedAutoLogoIds;
    delete params.customLogoPaths;
    const card = makeGeneratorCard("gen_1", { params: params as never });
    const logos = cardLogos(card, library, texts("Notion"));
    expect(logos.activeAutoLogos.map((logo) => logo.id)).toEqual(["notion"]);
    expect([logos.shownSelectedLogos, logos.customLogoPaths, logos.excludedAutoLogoIds]).toEqual([[], [], []]);
  });
});

describe("card price", () => {
  it("prices the default model at 2K with a persona for three ratios", () => {
    const card = makeGeneratorCard("gen_1", {
      params: makeParams({ personaImagePath: "/data/personas/me.png", aspectRatios: ["3:4", "4:3", "16:9"] }),
    });
    const { resolution } = cardModel(card);
    const none = { activeAutoLogos: [], shownSelectedLogos: [], customLogoPaths: [] };
    expect(cardPriceOf(card, true, resolution, none)).toEqual({ refCount: 2, perImage: 10, total: 30 });
  });

  it("shows and prices the first catalog model for a stored id it lacks", () => {
    const card = makeGeneratorCard("gen_1", { params: makeParams({ modelId: "retired/model", qualityTier: "9K" }) });
    expect(cardModel(card)).toEqual({ model: lookupModel(""), resolution: "2K" });
  });
});

describe("typography warning", () => {
  const flux = lookupModel("flux-2/pro-image-to-image");
  const gpt = lookupModel("gpt-image-2-6/sunburst-image-to-image");
  it.each([
    { model: flux, texts: { mainTitle: "新品", subTitle: "", extraPrompt: "" }, shown: true },
    { model: flux, texts: { mainTitle: "Launch", subTitle: "发布", extraPrompt: "" }, shown: true },
    { model: flux, texts: { mainTitle: "Launch", subTitle: "", extraPrompt: "中文描述" }, shown: false },
    { model: flux, texts: { mainTitle: "ＡＢＣ", subTitle: "", extraPrompt: "" }, shown: false },
    { model: gpt, texts: { mainTitle: "新品", subTitle: "", extraPrompt: "" }, shown: false },
  ])("$model.name with $texts", ({ model, texts, shown }) => {
    expect(showsTypographyWarning(model, texts)).toBe(shown);
  });
});
