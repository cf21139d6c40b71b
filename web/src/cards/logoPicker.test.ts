import { describe, expect, it } from "vitest";
import { makeProductLogo } from "../store/testing/studioFixtures";
import { filterPickerLogos, isPickerLogoChecked, toggledPickerLogo, type AutoLogoIds } from "./logoPicker";

const logos = [
  makeProductLogo("logo_douyin", { name: "抖音", keywords: ["抖音", "Douyin", "TikTok"] }),
  makeProductLogo("logo_notion", { name: "Notion", keywords: ["Notion"] }),
  makeProductLogo("logo_qy", { name: "青柚AI", keywords: ["青柚"] }),
];

describe("picker search", () => {
  it.each([
    { search: "", ids: ["logo_douyin", "logo_notion", "logo_qy"] },
    { search: "   ", ids: ["logo_douyin", "logo_notion", "logo_qy"] },
    { search: "tik", ids: ["logo_douyin"] },
    { search: "  NOTION ", ids: ["logo_notion"] },
    { search: "ai", ids: ["logo_qy"] },
    { search: "o", ids: ["logo_douyin", "logo_notion"] },
    { search: "青柚", ids: ["logo_qy"] },
    { search: "figma", ids: [] },
  ])("$search lists $ids", ({ search, ids }) => {
    expect(filterPickerLogos(logos, search).map((logo) => logo.id)).toEqual(ids);
  });
});

describe("picker toggles", () => {
  const auto: AutoLogoIds = { active: new Set(["A"]), dismissed: new Set(["D"]) };

  it.each([
    {
      what: "unticking an active automatic logo excludes it",
      id: "A",
      lists: { selectedLogoIds: [], excludedAutoLogoIds: [] },
      next: { selectedLogoIds: [], excludedAutoLogoIds: ["A"] },
    },
    {
      what: "unticking an active automatic logo that was also hand-picked drops both",
      id: "A",
      lists: { selectedLogoIds: ["A", "S"], excludedAutoLogoIds: ["X"] },
      next: { selectedLogoIds: ["S"], excludedAutoLogoIds: ["X", "A"] },
    },
    {
      what: "ticking a dismissed automatic logo brings it back without hand-picking it",
      id: "D",
      lists: { selectedLogoIds: [], excludedAutoLogoIds: ["D", "X"] },
      next: { selectedLogoIds: [], excludedAutoLogoIds: ["X"] },
    },
    {
      what: "ticking an unmatched logo hand-picks it",
      id: "U",
      lists: { selectedLogoIds: ["S"], excludedAutoLogoIds: [] },
      next: { selectedLogoIds: ["S", "U"], excludedAutoLogoIds: [] },
    },
    {
      what: "unticking a hand-picked logo the texts do not match leaves the exclusions",
      id: "S",
      lists: { selectedLogoIds: ["S"], excludedAutoLogoIds: ["X"] },
      next: { selectedLogoIds: [], excludedAutoLogoIds: ["X"] },
    },
    {
      what: "unticking a hand-picked logo the texts match but that is excluded adds no second exclusion",
      id: "D",
      lists: { selectedLogoIds: ["D"], excludedAutoLogoIds: ["D"] },
      next: { selectedLogoIds: [], excludedAutoLogoIds: ["D"] },
    },
  ])("$what", ({ id, lists, next }) => {
    expect(toggledPickerLogo(id, auto, lists)).toEqual(next);
  });

  it("ticks active automatic logos and hand-picked ones only", () => {
    const lists = { selectedLogoIds: ["S"], excludedAutoLogoIds: ["D"] };
    expect(["A", "S", "D", "U"].map((id) => isPickerLogoChecked(id, auto, lists))).toEqual([true, true, false, false]);
  });
});
