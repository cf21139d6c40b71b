import { afterEach, describe, expect, it, vi } from "vitest";
import type { BrowserFacilities } from "./browserFacilities";
import { createCommandClient } from "./createCommandClient";
import { shellAccessOf, type ShellHost } from "./shellInterface";
import { loadRealPageInterface } from "./testSupport/realPageInterface";
import type { PreviewBackendApi } from "../preview/previewBackendApi";

function previewAnswering(projects: unknown) {
  return { listProjects: async () => projects } as unknown as PreviewBackendApi;
}

describe("createCommandClient", () => {
  it("asks the shell's marker at every call", async () => {
    const page = loadRealPageInterface();
    page.reply = () => ({ ok: ["from the backend"] });
    let desktop = true;
    const client = createCommandClient({
      shell: { isDesktop: () => desktop, shell: page.access.shell },
      preview: previewAnswering(["from the preview"]),
      browser: {} as BrowserFacilities,
    });

    expect(client.isDesktop()).toBe(true);
    await expect(client.listProjects()).resolves.toEqual(["from the backend"]);
    desktop = false;
    expect(client.isDesktop()).toBe(false);
    await expect(client.listProjects()).resolves.toEqual(["from the preview"]);
    desktop = true;
    await expect(client.listProjects()).resolves.toEqual(["from the backend"]);
    expect(page.commands()).toEqual(["list_projects", "list_projects"]);
  });

  it("runs in desktop mode under the real page interface", async () => {
    const page = loadRealPageInterface();
    const client = createCommandClient({
      shell: page.access,
      preview: previewAnswering([]),
      browser: {} as BrowserFacilities,
    });
    expect(client.isDesktop()).toBe(true);
    await client.loadProject("proj_1");
    expect(page.calls.map(({ cmd, argsText }) => [cmd, argsText])).toEqual([["load_project", '{"projectId":"proj_1"}']]);
  });
});

describe("the API key", () => {
  afterEach(() => {
    vi.restoreAllMocks();
  });

  it("never reaches the console, on success or failure, in either mode", async () => {
    const key = "sk-live-0123456789abcdef";
    const logged: unknown[][] = [];
    for (const level of ["log", "info", "warn", "error", "debug", "trace"] as const) {
      vi.spyOn(console, level).mockImplementation((...args: unknown[]) => void logged.push(args));
    }
    const page = loadRealPageInterface();
    let desktop = true;
    const refusingPreview = {
      saveKieKey: async () => {
        throw { code: "VALIDATION_ERROR", message: "请输入有效的 Kie.ai API Key" };
      },
    } as unknown as PreviewBackendApi;
    const client = createCommandClient({
      shell: { isDesktop: () => desktop, shell: page.access.shell },
      preview: refusingPreview,
      browser: {} as BrowserFacilities,
    });

    page.reply = () => ({ ok: { credits: 10 } });
    await client.saveKieApiKey(key);
    page.reply = () => ({ err: { code: "NETWORK_ERROR", message: "网络请求失败：连接超时" } });
    await expect(client.saveKieApiKey(key)).rejects.toBeDefined();
    desktop = false;
    await expect(client.saveKieApiKey(key)).rejects.toBeDefined();

    expect(page.calls.map((call) => call.args)).toEqual([{ apiKey: key }, { apiKey: key }]);
    expect(logged).toEqual([]);
  });
});

describe("shellAccessOf", () => {
  it.each([
    [true, true],
    [false, false],
    ["true", false],
    [1, false],
    [undefined, false],
  ])("takes the marker %j as desktop %s", (marker, desktop) => {
    expect(shellAccessOf({ __LUMACREST_DESKTOP__: marker }).isDesktop()).toBe(desktop);
  });

  it("reads the host afresh each time", () => {
    const host: ShellHost = {};
    const access = shellAccessOf(host);
    expect([access.isDesktop(), access.shell()]).toEqual([false, null]);
    const shell = loadRealPageInterface().shell;
    host.__LUMACREST_DESKTOP__ = true;
    host.__LUMACREST_SHELL__ = shell;
    expect([access.isDesktop(), access.shell()]).toEqual([true, shell]);
  });
});
