// The page's own store on the page's own command client, in a plain browser: the preview backend
// answers, and the built-in files come from the page's origin (served here from resources/builtin).
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import templatesText from "../../../resources/builtin/templates.json?raw";
import workflowsText from "../../../resources/builtin/workflows.json?raw";
import { SIMULATED_JOB_MS } from "../preview/previewDispatch";
import { useStudioStore } from "./useStudioStore";

const kOrigin: Record<string, string> = {
  "/builtin/workflows.json": workflowsText,
  "/builtin/templates.json": templatesText,
};

beforeAll(() => {
  vi.useFakeTimers({ now: 1_765_432_100_000 });
  vi.stubGlobal(
    "fetch",
    vi.fn(async (address: string) =>
      address in kOrigin ? new Response(kOrigin[address]) : new Response("", { status: 404 }),
    ),
  );
});

afterAll(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe("the page's store in a plain browser", () => {
  it("starts with the demo project, the built-in catalog and templates", async () => {
    await useStudioStore.getState().initStudio();
    const state = useStudioStore.getState();
    expect(state).toMatchObject({ ready: true, initError: null, appVersion: "0.1.2" });
    expect(state.activeProject?.project.name).toBe("默认爆款封面画布");
    expect(state.projects.map((entry) => entry.id)).toContain(state.activeProject?.project.id);
    expect(state.workflows).toEqual(JSON.parse(workflowsText));
    expect(state.templates.length).toBe(JSON.parse(templatesText).length);
    expect(document.documentElement.getAttribute("data-theme")).toBe("light");
  });

  it("ends a dispatch in succeeded cards and new history covers through the pushed events", async () => {
    await useStudioStore.getState().saveKieKey("sk-preview-0001");
    const demo = useStudioStore.getState().activeProject?.generatorCards[0];
    if (!demo) throw new Error("the demo project has no generator card");
    const before = new Set(useStudioStore.getState().activeProject?.resultCards.map((card) => card.id));
    await useStudioStore.getState().triggerBatchGeneration(demo.id, demo.workflowId, demo.params);

    const running = useStudioStore.getState().activeProject?.resultCards ?? [];
    const dispatched = running.filter((card) => !before.has(card.id));
    expect(dispatched.map((card) => [card.aspectRatio, card.status])).toEqual(
      demo.params.aspectRatios.map((ratio) => [ratio, "generating"]),
    );

    await vi.advanceTimersByTimeAsync(SIMULATED_JOB_MS);
    const finished = useStudioStore.getState().activeProject?.resultCards ?? [];
    const byId = new Map(finished.map((card) => [card.id, card]));
    for (const card of dispatched) {
      expect(byId.get(card.id)).toMatchObject({ status: "succeeded", historyCoverId: expect.any(String) });
    }
    const coverIds = useStudioStore.getState().historyCovers.map((cover) => cover.id);
    for (const card of dispatched) expect(coverIds).toContain(byId.get(card.id)?.historyCoverId);
  });
});
