import { describe, expect, it } from "vitest";
import { topmostModalLayer } from "./modalLayers";

const closed = {
  kieKeyModalOpen: false,
  settingsModalOpen: false,
  templatePickerCardId: null,
  pendingDeleteTargets: [],
  lightboxImageSrc: null,
};
const target = { id: "gen_1", kind: "generator" as const, label: "卡" };

describe("the topmost layer", () => {
  it.each([
    [{}, null],
    [{ kieKeyModalOpen: true }, "apiKey"],
    [{ kieKeyModalOpen: true, settingsModalOpen: true }, "settings"],
    [{ settingsModalOpen: true, templatePickerCardId: "gen_1" }, "templatePicker"],
    [{ templatePickerCardId: "gen_1", pendingDeleteTargets: [target] }, "deleteConfirm"],
    [{ kieKeyModalOpen: true, pendingDeleteTargets: [target], lightboxImageSrc: "/a.png" }, "lightbox"],
  ])("of %o is %s", (open, layer) => {
    expect(topmostModalLayer({ ...closed, ...open })).toBe(layer);
  });
});
