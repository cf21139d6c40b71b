import { describe, expect, it } from "vitest";
import { useStudioStore } from "./useStudioStore";

describe("the page's store", () => {
  it("starts from the initial fields and, in a plain browser, is answered by the preview backend", async () => {
    const state = useStudioStore.getState();
    expect(state).toMatchObject({ ready: false, activeRailTab: "templates", apiKey: { configured: false } });
    await expect(state.saveKieKey("sk-preview-0001")).resolves.toBe(true);
    expect(useStudioStore.getState()).toMatchObject({
      apiKey: { configured: true, maskedKey: "sk-p••••0001" },
      credits: 1280,
    });
  });
});
