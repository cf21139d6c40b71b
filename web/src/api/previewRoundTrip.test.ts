// The client in preview mode over the real preview backend: the paths the page takes in a plain
// browser, from a start-up to a finished simulated generation.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { BrowserFacilities } from "./browserFacilities";
import { loadBuiltinCatalogWith } from "./builtinCatalog";
import { createCommandClient } from "./createCommandClient";
import type { StudioClient } from "./studioClient";
import type { ResultCard } from "./types";
import { createPreviewBackend } from "../preview/previewBackend";
import type { PreviewBackendApi } from "../preview/previewBackendApi";
import templatesText from "../../../resources/builtin/templates.json?raw";
import workflowsText from "../../../resources/builtin/workflows.json?raw";

let backend: PreviewBackendApi;
let client: StudioClient;

beforeEach(() => {
  vi.useFakeTimers({ now: 1_765_432_100_000 });
  backend = createPreviewBackend({ random: () => 0.5 });
  client = createCommandClient({
    shell: { isDesktop: () => false, shell: () => null },
    preview: backend,
    browser: { readFileAsDataUrl: async () => "data:image/png;base64,AAAA" } as unknown as BrowserFacilities,
  });
});

afterEach(() => {
  vi.useRealTimers();
});

async function startUp() {
  const files: Record<string, string> = {
    "/builtin/workflows.json": workflowsText,
    "/builtin/templates.json": templatesText,
  };
  await loadBuiltinCatalogWith({
    isDesktop: client.isDesktop,
    fetch: async (address) => new Response(files[address]),
    preview: backend,
  });
  return client.bootstrap();
}

describe("preview round trip", () => {
  it("starts with the demo project and the built-in templates", async () => {
    const payload = await startUp();
    expect(payload.activeProject.project.name).toBe("默认爆款封面画布");
    expect(payload.templateLibrary.templates).toHaveLength(JSON.parse(templatesText).length);
  });

  it("places path imports without a start by the preview backend's own rule", async () => {
    const { activeProject } = await startUp();
    const cards = await client.createCanvasImageCardsFromPaths(
      activeProject.project.id,
      ["/home/me/a.b.png", "/home/me/c.png", "/home/me/d.png"],
      null,
      null,
    );
    expect(cards.map((card) => [card.title, card.posX, card.posY])).toEqual([
      ["a.b", 80, 80],
      ["c", 392, 80],
      ["d", 704, 80],
    ]);
  });

  it("pushes the simulated generation to a subscription and lists every cover whatever the filters", async () => {
    const { activeProject } = await startUp();
    const demo = activeProject.generatorCards[0];
    const pushed: ResultCard[] = [];
    const unsubscribe = await client.onResultCardUpdated((card) => void pushed.push(card));

    await client.saveKieApiKey("sk-preview-1234");
    const { resultCards } = await client.dispatchBatch(demo.id, demo.workflowId, demo.params);
    await vi.advanceTimersByTimeAsync(450);
    expect(pushed.map((card) => [card.id, card.status])).toEqual(resultCards.map((card) => [card.id, "succeeded"]));

    const covers = await client.listHistoryCovers("9:16", "no-such-project", "nothing matches this");
    expect(covers).toHaveLength(resultCards.length);

    await unsubscribe();
    await client.dispatchBatch(demo.id, demo.workflowId, demo.params);
    await vi.advanceTimersByTimeAsync(450);
    expect(pushed).toHaveLength(resultCards.length);
  });

  it("refuses a retry and an update install", async () => {
    await expect(client.retryResultCard("res_1")).rejects.toEqual({
      code: "UNSUPPORTED",
      message: "桌面端模式支持真实重试",
    });
    await expect(client.downloadAndInstallAppUpdate()).rejects.toMatchObject({ code: "UPDATE_UNAVAILABLE" });
  });
});
