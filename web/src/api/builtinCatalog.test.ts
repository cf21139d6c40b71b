import { describe, expect, it, vi } from "vitest";
import { loadBuiltinCatalogWith } from "./builtinCatalog";
import workflowsText from "../../../resources/builtin/workflows.json?raw";
import templatesText from "../../../resources/builtin/templates.json?raw";

const kFiles: Record<string, string> = {
  "/builtin/workflows.json": workflowsText,
  "/builtin/templates.json": templatesText,
};

function setUp(desktop: boolean, status: Record<string, number> = {}) {
  const requested: string[] = [];
  const seeded: unknown[] = [];
  const deps = {
    isDesktop: () => desktop,
    fetch: vi.fn(async (address: string) => {
      requested.push(address);
      return new Response(kFiles[address], { status: status[address] ?? 200 });
    }),
    preview: { seedBuiltinTemplatesIfEmpty: (rows: unknown) => void seeded.push(rows) },
  };
  return { deps, requested, seeded };
}

describe("loadBuiltinCatalogWith", () => {
  it("reads only the workflow catalog on the desktop", async () => {
    const { deps, requested, seeded } = setUp(true);
    const catalog = await loadBuiltinCatalogWith(deps);
    expect(requested).toEqual(["/builtin/workflows.json"]);
    expect(catalog.workflows.map((row) => row.workflow_id)).toEqual(["viral_cover_recreate_v1", "cover_retitle_rebg_v1"]);
    expect(seeded).toEqual([]);
  });

  it("seeds the preview's templates from the built-in list in the browser", async () => {
    const { deps, requested, seeded } = setUp(false);
    const catalog = await loadBuiltinCatalogWith(deps);
    expect(requested).toEqual(["/builtin/workflows.json", "/builtin/templates.json"]);
    expect(catalog.workflows).toEqual(JSON.parse(workflowsText));
    expect(seeded).toEqual([JSON.parse(templatesText)]);
  });

  it.each([
    [true, "/builtin/workflows.json", 404],
    [false, "/builtin/workflows.json", 500],
    [false, "/builtin/templates.json", 404],
  ])("fails with the catalog text (desktop %s, %s answers %i)", async (desktop, address, code) => {
    const { deps, seeded } = setUp(desktop, { [address]: code });
    await expect(loadBuiltinCatalogWith(deps)).rejects.toThrow("加载本地内置工作流与配置失败");
    expect(seeded).toEqual([]);
  });

  it("passes on the platform's own failure of a request", async () => {
    const { deps } = setUp(true);
    deps.fetch.mockRejectedValueOnce(new TypeError("Load failed"));
    await expect(loadBuiltinCatalogWith(deps)).rejects.toThrow("Load failed");
  });
});
