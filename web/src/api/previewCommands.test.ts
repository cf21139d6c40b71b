import { beforeEach, describe, expect, it } from "vitest";
import type { BrowserFacilities } from "./browserFacilities";
import type { ModeClient } from "./desktopCommands";
import { createPreviewCommands } from "./previewCommands";
import type { PreviewBackendApi } from "../preview/previewBackendApi";
import type { AppSettings, GeneratorCardParams, HistoryCoverAddedEvent, ResultCard } from "./types";

type Call = [name: string, ...args: unknown[]];

// A preview backend that records every call and answers each with a marker naming the method,
// or with what a test puts in `answers`.
function recordingPreview() {
  const calls: Call[] = [];
  const answers: Record<string, (...args: unknown[]) => unknown> = {};
  const sets = {
    listeners: new Set<(card: ResultCard) => void>(),
    historyListeners: new Set<(event: HistoryCoverAddedEvent) => void>(),
  };
  const backend = new Proxy(sets, {
    get(target, name) {
      if (name in target) return target[name as keyof typeof target];
      if (typeof name !== "string" || name === "then") return undefined;
      return (...args: unknown[]) => {
        calls.push([name, ...args]);
        return answers[name] ? answers[name](...args) : Promise.resolve({ from: name, args });
      };
    },
  }) as unknown as PreviewBackendApi;
  return { backend, calls, answers, sets };
}

function recordingBrowser() {
  const calls: Call[] = [];
  const state = { picked: "data:image/png;base64,UElDSw==" as string | null };
  const browser: BrowserFacilities = {
    readFileAsDataUrl: async (file) => {
      calls.push(["readFileAsDataUrl", file]);
      return `data:read/${(file as File).name ?? "blob"}`;
    },
    pickImageFileAsDataUrl: async () => {
      calls.push(["pickImageFileAsDataUrl"]);
      return state.picked;
    },
    downloadFile: (href, fileName) => void calls.push(["downloadFile", href, fileName]),
    setFullscreen: async (fullscreen) => void calls.push(["setFullscreen", fullscreen]),
    openInNewTab: (url) => void calls.push(["openInNewTab", url]),
    copyImageToClipboard: async (src) => void calls.push(["copyImageToClipboard", src]),
  };
  return { browser, calls, state };
}

const settings = { theme: "light", autoExportEnabled: false } as AppSettings;
const params = { mainTitle: "演示", aspectRatios: ["3:4"] } as GeneratorCardParams;
const picked = "data:image/png;base64,UElDSw==";

let preview: ReturnType<typeof recordingPreview>;
let browser: ReturnType<typeof recordingBrowser>;
let client: ModeClient;

beforeEach(() => {
  preview = recordingPreview();
  browser = recordingBrowser();
  client = createPreviewCommands(preview.backend, browser.browser);
});

// Methods answered by the preview backend's method of the same or a stated name.
const backendRows: [string, (c: ModeClient) => Promise<unknown>, Call[]][] = [
  ["bootstrap", (c) => c.bootstrap(), [["getBootstrap"]]],
  ["saveKieApiKey", (c) => c.saveKieApiKey("sk-1234-5678"), [["saveKieKey", "sk-1234-5678"]]],
  ["clearKieApiKey", (c) => c.clearKieApiKey(), [["clearKieKey"]]],
  ["saveSettings", (c) => c.saveSettings(settings), [["saveSettings", settings]]],
  ["listProjects", (c) => c.listProjects(), [["listProjects"]]],
  ["createProject", (c) => c.createProject("新工程"), [["createProject", "新工程"]]],
  ["renameProject", (c) => c.renameProject("p", "改名"), [["renameProject", "p", "改名"]]],
  ["deleteProject", (c) => c.deleteProject("p"), [["deleteProject", "p"]]],
  ["loadProject", (c) => c.loadProject("p"), [["loadProject", "p"]]],
  ["autoArrangeProject", (c) => c.autoArrangeProject("p"), [["autoArrange", "p"]]],
  [
    "saveCanvasLayout",
    (c) => c.saveCanvasLayout("p", null, [{ id: "g", nodeKind: "generator", posX: 1, posY: 2 }]),
    [["saveLayout", "p", null, [{ id: "g", nodeKind: "generator", posX: 1, posY: 2 }]]],
  ],
  [
    "createGeneratorCard",
    (c) => c.createGeneratorCard("p", "wf", null, 40, { mainTitle: "x" }),
    [["createGeneratorCard", "p", "wf", null, 40, { mainTitle: "x" }]],
  ],
  [
    "updateGeneratorCard",
    (c) => c.updateGeneratorCard("g", "wf", params, true),
    [["updateGeneratorCard", "g", "wf", params, true]],
  ],
  ["deleteGeneratorCard", (c) => c.deleteGeneratorCard("g"), [["deleteGeneratorCard", "g"]]],
  ["deleteResultCard", (c) => c.deleteResultCard("r"), [["deleteResultCard", "r"]]],
  ["promoteResultCard", (c) => c.promoteResultCard("r"), [["promoteResultCard", "r"]]],
  ["deleteCanvasImageCard", (c) => c.deleteCanvasImageCard("i"), [["deleteCanvasImageCard", "i"]]],
  ["promoteImageCard", (c) => c.promoteImageCard("i"), [["promoteImageCard", "i"]]],
  ["dispatchBatch", (c) => c.dispatchBatch("g", "wf", params), [["dispatchBatch", "g", "wf", params]]],
  ["setDefaultPersona", (c) => c.setDefaultPersona("per"), [["setDefaultPersona", "per"]]],
  ["deletePersona", (c) => c.deletePersona("per"), [["deletePersona", "per"]]],
  ["createTemplateGroup", (c) => c.createTemplateGroup("组"), [["createTemplateGroup", "组"]]],
  ["renameTemplateGroup", (c) => c.renameTemplateGroup("grp", "组二"), [["renameTemplateGroup", "grp", "组二"]]],
  ["deleteTemplateGroup", (c) => c.deleteTemplateGroup("grp", true), [["deleteTemplateGroup", "grp", true]]],
  ["renameTemplateItem", (c) => c.renameTemplateItem("tpl", "题"), [["renameTemplateItem", "tpl", "题"]]],
  ["moveTemplateItem", (c) => c.moveTemplateItem("tpl", "grp"), [["moveTemplateItem", "tpl", "grp"]]],
  ["deleteTemplateItem", (c) => c.deleteTemplateItem("tpl"), [["deleteTemplateItem", "tpl"]]],
  ["listHistoryCovers", (c) => c.listHistoryCovers("3:4", "p", "猫"), [["listHistory"]]],
  ["deleteHistoryCover", (c) => c.deleteHistoryCover("h"), [["deleteHistory", "h"]]],
  ["listProductLogos", (c) => c.listProductLogos(), [["listProductLogos"]]],
  [
    "updateProductLogo",
    (c) => c.updateProductLogo("logo", "名", ["k"]),
    [["updateProductLogo", "logo", "名", ["k"]]],
  ],
  ["deleteProductLogo", (c) => c.deleteProductLogo("logo"), [["deleteProductLogo", "logo"]]],
];

// Methods whose image is read in the page or picked in the browser.
const fileRows: [string, (c: ModeClient) => Promise<unknown>, Call[]][] = [
  [
    "createCanvasImageCardFromFile",
    (c) => c.createCanvasImageCardFromFile("p", new File(["x"], "a.b.png"), 10, null),
    [["createCanvasImageCard", "p", "a.b", 10, null, "data:read/a.b.png"]],
  ],
  [
    "createCanvasImageCardFromFile",
    (c) => c.createCanvasImageCardFromFile("p", new File(["x"], ".png"), null, null),
    [["createCanvasImageCard", "p", "本地参考图", null, null, "data:read/.png"]],
  ],
  [
    "pickAndAddPersona",
    (c) => c.pickAndAddPersona(false),
    [["addPersonaDataUrl", "本人出镜照", picked, false]],
  ],
  [
    "pickAndImportTemplates",
    (c) => c.pickAndImportTemplates("grp"),
    [["addCustomTemplate", "grp", "上传自定义模板", picked]],
  ],
  [
    "importCustomTemplateFile",
    (c) => c.importCustomTemplateFile("grp", new File(["x"], " 爆款.webp")),
    [["addCustomTemplate", "grp", "爆款", "data:read/ 爆款.webp"]],
  ],
  [
    "importCustomTemplateFile",
    (c) => c.importCustomTemplateFile("grp", new File(["x"], ".webp")),
    [["addCustomTemplate", "grp", "自定义封面模板", "data:read/.webp"]],
  ],
  [
    "pickAndAddProductLogo",
    (c) => c.pickAndAddProductLogo("  猫粮 ", ["猫"]),
    [["addProductLogo", "猫粮", ["猫"], picked]],
  ],
  ["pickAndAddProductLogo", (c) => c.pickAndAddProductLogo(), [["addProductLogo", "自定义产品", [], picked]]],
  [
    "pickAndAddProductLogo",
    (c) => c.pickAndAddProductLogo("   ", null),
    [["addProductLogo", "自定义产品", [], picked]],
  ],
  [
    "importProductLogoFile",
    (c) => c.importProductLogoFile(" 名 ", ["k"], new File(["x"], "logo.png")),
    [["addProductLogo", "名", ["k"], "data:read/logo.png"]],
  ],
  [
    "importProductLogoFile",
    (c) => c.importProductLogoFile("", [], new File(["x"], "品牌.png")),
    [["addProductLogo", "品牌", [], "data:read/品牌.png"]],
  ],
  [
    "importProductLogoFile",
    (c) => c.importProductLogoFile("", [], new File(["x"], ".png")),
    [["addProductLogo", "自定义产品", [], "data:read/.png"]],
  ],
  [
    "pickAndReplaceProductLogoImage",
    (c) => c.pickAndReplaceProductLogoImage("logo", "名", ["k"]),
    [["updateProductLogo", "logo", "名", ["k"], picked]],
  ],
];

describe("preview commands", () => {
  it.each(backendRows)("%s goes to the preview backend", async (_method, call, expected) => {
    const reply = await call(client);
    expect(preview.calls).toEqual(expected);
    expect(reply).toEqual({ from: expected[0][0], args: expected[0].slice(1) });
  });

  it.each(fileRows)("%s reads or picks the image in the browser", async (_method, call, expected) => {
    await call(client);
    expect(preview.calls).toEqual(expected);
  });

  it.each([
    ["pickAndAddPersona", (c: ModeClient) => c.pickAndAddPersona(true)],
    ["pickAndImportTemplates", (c: ModeClient) => c.pickAndImportTemplates("grp")],
    ["pickAndAddProductLogo", (c: ModeClient) => c.pickAndAddProductLogo("名", [])],
    ["pickAndReplaceProductLogoImage", (c: ModeClient) => c.pickAndReplaceProductLogoImage("l", "名", [])],
    ["pickAndImportImageFile", (c: ModeClient) => c.pickAndImportImageFile()],
  ])("%s gives null when nothing is picked", async (_method, call) => {
    browser.state.picked = null;
    await expect(call(client)).resolves.toBeNull();
    expect(preview.calls).toEqual([]);
  });

  it("picks a reference image as a data: URL and reads a pasted one", async () => {
    await expect(client.pickAndImportImageFile()).resolves.toBe(picked);
    const pasted = new File(["x"], "paste.png");
    await expect(client.importClipboardBlob(pasted)).resolves.toBe("data:read/paste.png");
    expect(preview.calls).toEqual([]);
  });

  it("places path imports 312 apart from the given start", async () => {
    const cards = await client.createCanvasImageCardsFromPaths("p", ["/a/一.png", "C:\\b\\a.b.webp", "/c/"], 100, 50);
    expect(preview.calls).toEqual([
      ["createCanvasImageCard", "p", "一", 100, 50, "/a/一.png"],
      ["createCanvasImageCard", "p", "a.b", 412, 50, "C:\\b\\a.b.webp"],
      ["createCanvasImageCard", "p", "本地参考图", 724, 50, "/c/"],
    ]);
    expect(cards).toHaveLength(3);
  });

  it("leaves path imports without a start to the preview backend's own placement, in order", async () => {
    const order: string[] = [];
    preview.answers.createCanvasImageCard = async (...args) => {
      await new Promise((resolve) => setTimeout(resolve, args[4] === "/a.png" ? 5 : 0));
      order.push(args[4] as string);
      return { localFilePath: args[4] };
    };
    const cards = await client.createCanvasImageCardsFromPaths("p", ["/a.png", "/b.png"], null, null);
    expect(preview.calls.map((call) => call.slice(3, 5))).toEqual([
      [null, null],
      [null, null],
    ]);
    expect(order).toEqual(["/a.png", "/b.png"]);
    expect(cards).toEqual([{ localFilePath: "/a.png" }, { localFilePath: "/b.png" }]);
  });

  it.each([
    ["/home/me/a.b.png", { localFilePath: "/home/me/a.b.png", title: "a.b" }],
    ["C:\\Users\\me\\封面.jpg", { localFilePath: "C:\\Users\\me\\封面.jpg", title: "封面" }],
    ["/home/me/.png", { localFilePath: "/home/me/.png", title: "拖入参考图" }],
  ])("keeps the dropped path %j as the stored image", async (path, expected) => {
    await expect(client.importDroppedAdHocImageFromPath(path)).resolves.toEqual(expected);
    expect(preview.calls).toEqual([]);
  });

  it("adds dropped templates one by one and answers the last library", async () => {
    let added = 0;
    preview.answers.addCustomTemplate = async () => ({ added: ++added });
    await expect(client.importDroppedTemplatesFromPaths("grp", ["/t/一.png", "/t/.png"])).resolves.toEqual({ added: 2 });
    expect(preview.calls).toEqual([
      ["addCustomTemplate", "grp", "一", "/t/一.png"],
      ["addCustomTemplate", "grp", "自定义封面模板", "/t/.png"],
    ]);
  });

  it("answers the current library for no dropped templates", async () => {
    await expect(client.importDroppedTemplatesFromPaths("grp", [])).resolves.toEqual({
      from: "loadTemplateLibrary",
      args: [],
    });
  });

  it.each([
    ["fetchKieCredits", (c: ModeClient) => c.fetchKieCredits(), { credits: 1280 }],
    [
      "testConnectivity",
      (c: ModeClient) => c.testConnectivity("manual", "http://x"),
      { reachable: true, latencyMs: 68, statusCode: 200, detail: "浏览器预览模式：模拟 Kie.ai 连通正常（68 ms）" },
    ],
    ["pickDirectory", (c: ModeClient) => c.pickDirectory(), "/Users/demo/Desktop/Lumacrest导出"],
    ["startNativeDrag", (c: ModeClient) => c.startNativeDrag("/x.png"), undefined],
    ["getAppVersion", (c: ModeClient) => c.getAppVersion(), "0.1.2"],
    [
      "checkForAppUpdate",
      (c: ModeClient) => c.checkForAppUpdate(),
      { available: false, currentVersion: "0.1.2", version: null, body: "", date: null },
    ],
  ])("%s gives its fixed answer", async (_method, call, expected) => {
    await expect(call(client)).resolves.toEqual(expected);
    expect(preview.calls).toEqual([]);
    expect(browser.calls).toEqual([]);
  });

  it.each([
    ["retryResultCard", (c: ModeClient) => c.retryResultCard("r"), { code: "UNSUPPORTED", message: "桌面端模式支持真实重试" }],
    [
      "downloadAndInstallAppUpdate",
      (c: ModeClient) => c.downloadAndInstallAppUpdate(() => undefined),
      { code: "UPDATE_UNAVAILABLE", message: "当前没有可安装的新版本" },
    ],
  ])("%s is refused", async (_method, call, refusal) => {
    await expect(call(client)).rejects.toEqual(refusal);
    expect(preview.calls).toEqual([]);
  });

  it("hands on the preview backend's refusals, thrown or rejected", async () => {
    const refusal = { code: "NOT_FOUND", message: "未找到该工程" };
    preview.answers.loadProject = () => {
      throw refusal;
    };
    await expect(client.loadProject("nope")).rejects.toBe(refusal);
    preview.answers.createProject = () => Promise.reject(refusal);
    await expect(client.createProject("x")).rejects.toBe(refusal);
  });

  it.each([
    ["copyCoverToClipboard", (c: ModeClient) => c.copyCoverToClipboard("/builtin/t.webp"), undefined, [["copyImageToClipboard", "/builtin/t.webp"]]],
    [
      "saveCoverAs",
      (c: ModeClient) => c.saveCoverAs("data:image/png;base64,AA", "封面.png"),
      "封面.png",
      [["downloadFile", "data:image/png;base64,AA", "封面.png"]],
    ],
    ["setWindowFullscreen", (c: ModeClient) => c.setWindowFullscreen(true), undefined, [["setFullscreen", true]]],
    ["openExternalUrl", (c: ModeClient) => c.openExternalUrl("https://kie.ai"), undefined, [["openInNewTab", "https://kie.ai"]]],
    ["openExternalUrl", (c: ModeClient) => c.openExternalUrl(""), undefined, []],
    ["openExternalUrl", (c: ModeClient) => c.openExternalUrl(null), undefined, []],
  ])("%s uses the browser", async (_method, call, reply, expected) => {
    await expect(call(client)).resolves.toEqual(reply);
    expect(browser.calls).toEqual(expected);
  });

  it("fails an image copy the browser could not make", async () => {
    const refusal = { code: "UNSUPPORTED", message: "需要桌面端" };
    browser.browser.copyImageToClipboard = () => Promise.reject(refusal);
    client = createPreviewCommands(preview.backend, browser.browser);
    await expect(client.copyCoverToClipboard("/x.png")).rejects.toBe(refusal);
  });
});

describe("preview subscriptions", () => {
  it.each([
    ["onResultCardUpdated", "listeners"],
    ["onHistoryCoverAdded", "historyListeners"],
  ] as const)("%s joins the preview backend's %s until unsubscribed", async (method, setName) => {
    const set = preview.sets[setName] as Set<(value: unknown) => void>;
    const received: unknown[] = [];
    const handler = (value: unknown) => void received.push(value);
    const first = await client[method](handler);
    const second = await client[method](handler);
    expect(set.size).toBe(2);
    for (const listener of set) listener({ id: "x" });
    expect(received).toEqual([{ id: "x" }, { id: "x" }]);

    await expect(first()).resolves.toBeUndefined();
    expect(set.size).toBe(1);
    await second();
    expect(set.size).toBe(0);
  });

  it("has no native file drops in the browser", async () => {
    const unsubscribe = await client.onNativeFileDrop(() => undefined);
    await expect(unsubscribe()).resolves.toBeUndefined();
    expect(preview.calls).toEqual([]);
  });
});
