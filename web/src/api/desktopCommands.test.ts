import { beforeEach, describe, expect, it } from "vitest";
import { createDesktopCommands, type ModeClient } from "./desktopCommands";
import { loadRealPageInterface, type RealPageInterface } from "./testSupport/realPageInterface";
import type { AppSettings, GeneratorCardParams, ResultCard } from "./types";

const settings: AppSettings = {
  theme: "dark",
  proxyMode: "manual",
  manualProxyUrl: "http://127.0.0.1:7890",
  autoExportEnabled: false,
  autoExportDir: "",
  preferredRatios: ["3:4"],
  hasCustomizedRatios: false,
};
const settingsText = JSON.stringify(settings);

const params = { mainTitle: "如何用数据讲好你的故事", aspectRatios: ["3:4", "16:9"] } as GeneratorCardParams;
const paramsText = '{"mainTitle":"如何用数据讲好你的故事","aspectRatios":["3:4","16:9"]}';

type Row = [method: keyof ModeClient, call: (client: ModeClient) => Promise<unknown>, cmd: string, argsText: string];

// Every method that is one call of the channel, with the exact text the shell receives.
const commandRows: Row[] = [
  ["bootstrap", (c) => c.bootstrap(), "bootstrap_studio", "{}"],
  ["saveKieApiKey", (c) => c.saveKieApiKey(" sk-live-1234 "), "save_kie_api_key", '{"apiKey":" sk-live-1234 "}'],
  ["clearKieApiKey", (c) => c.clearKieApiKey(), "clear_kie_api_key", "{}"],
  ["fetchKieCredits", (c) => c.fetchKieCredits(), "fetch_kie_credits", "{}"],
  ["saveSettings", (c) => c.saveSettings(settings), "save_app_settings", `{"settings":${settingsText}}`],
  [
    "testConnectivity",
    (c) => c.testConnectivity("manual", "http://127.0.0.1:7890"),
    "test_network_connectivity",
    '{"network":{"proxyMode":"manual","manualProxyUrl":"http://127.0.0.1:7890"}}',
  ],
  ["listProjects", (c) => c.listProjects(), "list_projects", "{}"],
  ["createProject", (c) => c.createProject("新封面 A"), "create_project", '{"name":"新封面 A"}'],
  ["renameProject", (c) => c.renameProject("proj_1", "改名"), "rename_project", '{"projectId":"proj_1","name":"改名"}'],
  ["deleteProject", (c) => c.deleteProject("proj_1"), "delete_project", '{"projectId":"proj_1"}'],
  ["loadProject", (c) => c.loadProject("proj_1"), "load_project", '{"projectId":"proj_1"}'],
  ["autoArrangeProject", (c) => c.autoArrangeProject("proj_1"), "auto_arrange_project", '{"projectId":"proj_1"}'],
  [
    "saveCanvasLayout",
    (c) =>
      c.saveCanvasLayout("proj_1", { x: 40, y: -12.5, zoom: 0.9 }, [
        { id: "gen_1", nodeKind: "generator", posX: 80, posY: 96.5 },
      ]),
    "save_canvas_layout",
    '{"projectId":"proj_1","viewport":{"x":40,"y":-12.5,"zoom":0.9},"positions":[{"id":"gen_1","nodeKind":"generator","posX":80,"posY":96.5}]}',
  ],
  [
    "saveCanvasLayout",
    (c) => c.saveCanvasLayout("proj_1", null, []),
    "save_canvas_layout",
    '{"projectId":"proj_1","viewport":null,"positions":[]}',
  ],
  [
    "createGeneratorCard",
    (c) => c.createGeneratorCard("proj_1", "viral_cover_recreate_v1", 80, 120.5, { mainTitle: "x" }),
    "create_generator_card",
    '{"projectId":"proj_1","workflowId":"viral_cover_recreate_v1","posX":80,"posY":120.5,"initialParams":{"mainTitle":"x"}}',
  ],
  [
    "createGeneratorCard",
    (c) => c.createGeneratorCard("proj_1", "viral_cover_recreate_v1", null, null, {}),
    "create_generator_card",
    '{"projectId":"proj_1","workflowId":"viral_cover_recreate_v1","posX":null,"posY":null,"initialParams":{}}',
  ],
  [
    "updateGeneratorCard",
    (c) => c.updateGeneratorCard("gen_1", "cover_retitle_rebg_v1", params, true),
    "update_generator_card",
    `{"cardId":"gen_1","workflowId":"cover_retitle_rebg_v1","params":${paramsText},"markRatiosCustomized":true}`,
  ],
  ["deleteGeneratorCard", (c) => c.deleteGeneratorCard("gen_1"), "delete_generator_card", '{"cardId":"gen_1"}'],
  ["deleteResultCard", (c) => c.deleteResultCard("res_1"), "delete_result_card", '{"resultCardId":"res_1"}'],
  ["promoteResultCard", (c) => c.promoteResultCard("res_1"), "promote_result_card", '{"resultCardId":"res_1"}'],
  [
    "createCanvasImageCardsFromPaths",
    (c) => c.createCanvasImageCardsFromPaths("proj_1", ["/tmp/a.png", "/tmp/图 b.webp"], 100, 240),
    "create_canvas_image_cards_from_paths",
    '{"projectId":"proj_1","paths":["/tmp/a.png","/tmp/图 b.webp"],"startX":100,"startY":240}',
  ],
  [
    "createCanvasImageCardsFromPaths",
    (c) => c.createCanvasImageCardsFromPaths("proj_1", [], null, null),
    "create_canvas_image_cards_from_paths",
    '{"projectId":"proj_1","paths":[],"startX":null,"startY":null}',
  ],
  [
    "importDroppedAdHocImageFromPath",
    (c) => c.importDroppedAdHocImageFromPath("/home/me/a.b.png"),
    "import_dropped_ad_hoc_image_from_path",
    '{"path":"/home/me/a.b.png"}',
  ],
  ["deleteCanvasImageCard", (c) => c.deleteCanvasImageCard("img_1"), "delete_canvas_image_card", '{"imageCardId":"img_1"}'],
  ["promoteImageCard", (c) => c.promoteImageCard("img_1"), "promote_image_card", '{"imageCardId":"img_1"}'],
  [
    "dispatchBatch",
    (c) => c.dispatchBatch("gen_1", "viral_cover_recreate_v1", params),
    "dispatch_generation_batch",
    `{"generatorCardId":"gen_1","workflowId":"viral_cover_recreate_v1","params":${paramsText}}`,
  ],
  ["retryResultCard", (c) => c.retryResultCard("res_1"), "retry_result_card", '{"resultCardId":"res_1"}'],
  ["pickAndImportImageFile", (c) => c.pickAndImportImageFile(), "pick_and_import_image_dialog", "{}"],
  ["pickAndAddPersona", (c) => c.pickAndAddPersona(true), "pick_and_add_persona_dialog", '{"makeDefault":true}'],
  ["setDefaultPersona", (c) => c.setDefaultPersona("per_1"), "set_default_persona", '{"personaId":"per_1"}'],
  ["deletePersona", (c) => c.deletePersona("per_1"), "delete_persona", '{"personaId":"per_1"}'],
  ["createTemplateGroup", (c) => c.createTemplateGroup("爆款"), "create_template_group", '{"name":"爆款"}'],
  [
    "renameTemplateGroup",
    (c) => c.renameTemplateGroup("grp_1", "爆款二"),
    "rename_template_group",
    '{"groupId":"grp_1","name":"爆款二"}',
  ],
  [
    "deleteTemplateGroup",
    (c) => c.deleteTemplateGroup("grp_1", false),
    "delete_template_group",
    '{"groupId":"grp_1","deleteTemplates":false}',
  ],
  [
    "pickAndImportTemplates",
    (c) => c.pickAndImportTemplates("grp_1"),
    "pick_and_import_templates_dialog",
    '{"groupId":"grp_1"}',
  ],
  [
    "importDroppedTemplatesFromPaths",
    (c) => c.importDroppedTemplatesFromPaths("grp_1", ["/tmp/t.png"]),
    "import_dropped_templates_from_paths",
    '{"groupId":"grp_1","paths":["/tmp/t.png"]}',
  ],
  [
    "renameTemplateItem",
    (c) => c.renameTemplateItem("tpl_1", "新标题"),
    "rename_template_item",
    '{"templateId":"tpl_1","title":"新标题"}',
  ],
  [
    "moveTemplateItem",
    (c) => c.moveTemplateItem("tpl_1", "grp_2"),
    "move_template_item",
    '{"templateId":"tpl_1","targetGroupId":"grp_2"}',
  ],
  ["deleteTemplateItem", (c) => c.deleteTemplateItem("tpl_1"), "delete_template_item", '{"templateId":"tpl_1"}'],
  [
    "listHistoryCovers",
    (c) => c.listHistoryCovers(),
    "list_history_covers",
    '{"aspectRatio":null,"projectId":null,"searchQuery":null}',
  ],
  [
    "listHistoryCovers",
    (c) => c.listHistoryCovers("3:4", null, "猫"),
    "list_history_covers",
    '{"aspectRatio":"3:4","projectId":null,"searchQuery":"猫"}',
  ],
  ["deleteHistoryCover", (c) => c.deleteHistoryCover("hist_1"), "delete_history_cover", '{"historyId":"hist_1"}'],
  ["listProductLogos", (c) => c.listProductLogos(), "list_product_logos", "{}"],
  [
    "pickAndAddProductLogo",
    (c) => c.pickAndAddProductLogo(),
    "pick_and_add_product_logo_dialog",
    '{"name":null,"keywords":null}',
  ],
  [
    "pickAndAddProductLogo",
    (c) => c.pickAndAddProductLogo("猫粮", ["猫", "粮"]),
    "pick_and_add_product_logo_dialog",
    '{"name":"猫粮","keywords":["猫","粮"]}',
  ],
  [
    "updateProductLogo",
    (c) => c.updateProductLogo("logo_1", "猫粮", []),
    "update_product_logo",
    '{"logoId":"logo_1","name":"猫粮","keywords":[]}',
  ],
  [
    "pickAndReplaceProductLogoImage",
    (c) => c.pickAndReplaceProductLogoImage("logo_1", "猫粮", ["猫"]),
    "pick_and_replace_product_logo_image_dialog",
    '{"logoId":"logo_1","name":"猫粮","keywords":["猫"]}',
  ],
  ["deleteProductLogo", (c) => c.deleteProductLogo("logo_1"), "delete_product_logo", '{"logoId":"logo_1"}'],
  [
    "copyCoverToClipboard",
    (c) => c.copyCoverToClipboard("/data/covers/a.png"),
    "copy_cover_to_clipboard",
    '{"filePath":"/data/covers/a.png"}',
  ],
  [
    "saveCoverAs",
    (c) => c.saveCoverAs("/data/covers/a.png", "爆款封面_3x4.png"),
    "export_cover_dialog",
    '{"srcPath":"/data/covers/a.png","suggestedName":"爆款封面_3x4.png"}',
  ],
  ["pickDirectory", (c) => c.pickDirectory(), "pick_export_directory_dialog", "{}"],
  [
    "startNativeDrag",
    (c) => c.startNativeDrag("/data/covers/a.png"),
    "start_cover_native_drag",
    '{"filePath":"/data/covers/a.png"}',
  ],
  ["setWindowFullscreen", (c) => c.setWindowFullscreen(true), "set_window_fullscreen", '{"fullscreen":true}'],
  [
    "openExternalUrl",
    (c) => c.openExternalUrl("https://kie.ai/api-key"),
    "plugin:opener|open_url",
    '{"url":"https://kie.ai/api-key"}',
  ],
  ["getAppVersion", (c) => c.getAppVersion(), "plugin:app|version", "{}"],
];

type UploadRow = [
  method: keyof ModeClient,
  call: (client: ModeClient, file: File) => Promise<unknown>,
  fileName: string,
  cmd: string,
  argsText: string,
];

// The methods whose image goes as the body of a POST to the page's own origin.
const uploadRows: UploadRow[] = [
  [
    "createCanvasImageCardFromFile",
    (c, file) => c.createCanvasImageCardFromFile("proj_1", file, 120, null),
    "a.b.png",
    "create_canvas_image_card_from_bytes",
    '{"projectId":"proj_1","title":"a.b","posX":120,"posY":null}',
  ],
  [
    "createCanvasImageCardFromFile",
    (c, file) => c.createCanvasImageCardFromFile("proj_1", file, null, null),
    ".png",
    "create_canvas_image_card_from_bytes",
    '{"projectId":"proj_1","title":"本地参考图","posX":null,"posY":null}',
  ],
  ["importClipboardBlob", (c, file) => c.importClipboardBlob(file), "image.png", "import_ad_hoc_image_bytes", "{}"],
  [
    "importCustomTemplateFile",
    (c, file) => c.importCustomTemplateFile("grp_1", file),
    " 爆款 模板 #1.webp",
    "import_custom_template_bytes",
    '{"groupId":"grp_1","title":"爆款 模板 #1"}',
  ],
  [
    "importCustomTemplateFile",
    (c, file) => c.importCustomTemplateFile("grp_1", file),
    ".webp",
    "import_custom_template_bytes",
    '{"groupId":"grp_1","title":"自定义封面模板"}',
  ],
  [
    "importProductLogoFile",
    (c, file) => c.importProductLogoFile("  猫粮  ", ["猫"], file),
    "logo.png",
    "import_product_logo_bytes",
    '{"name":"猫粮","keywords":["猫"]}',
  ],
  [
    "importProductLogoFile",
    (c, file) => c.importProductLogoFile("   ", [], file),
    "品牌 logo.png",
    "import_product_logo_bytes",
    '{"name":"品牌 logo","keywords":[]}',
  ],
  [
    "importProductLogoFile",
    (c, file) => c.importProductLogoFile("", [], file),
    ".png",
    "import_product_logo_bytes",
    '{"name":"自定义产品","keywords":[]}',
  ],
];

const subscriptionRows = [
  ["onResultCardUpdated", "generation://card-updated"],
  ["onHistoryCoverAdded", "generation://history-cover-added"],
  ["onNativeFileDrop", "lumacrest://native-file-drop"],
] as const;

const updaterMethods: (keyof ModeClient)[] = ["checkForAppUpdate", "downloadAndInstallAppUpdate"];

let page: RealPageInterface;
let client: ModeClient;

beforeEach(() => {
  page = loadRealPageInterface();
  client = createDesktopCommands(page.access);
});

describe("desktop commands", () => {
  it("covers every method of the client", () => {
    const covered = new Set<string>([
      ...commandRows.map((row) => row[0]),
      ...uploadRows.map((row) => row[0]),
      ...subscriptionRows.map((row) => row[0]),
      ...updaterMethods,
    ]);
    expect([...covered].sort()).toEqual(Object.keys(client).sort());
  });

  it.each(commandRows)("%s sends its command and arguments", async (_method, call, cmd, argsText) => {
    await call(client);
    expect(page.calls.map(({ cmd, argsText }) => ({ cmd, argsText }))).toEqual([{ cmd, argsText }]);
  });

  it("hands on the reply and the failure values unchanged", async () => {
    const snapshot = { project: { id: "proj_1" }, resultCards: [] };
    page.reply = () => ({ ok: snapshot });
    await expect(client.loadProject("proj_1")).resolves.toEqual(snapshot);

    page.reply = () => ({ err: { code: "NOT_FOUND", message: "未找到该工程" } });
    await expect(client.loadProject("nope")).rejects.toEqual({ code: "NOT_FOUND", message: "未找到该工程" });

    page.reply = () => ({ err: "Command load_project not found" });
    await expect(client.loadProject("x")).rejects.toBe("Command load_project not found");
  });

  it("does not open an empty address", async () => {
    await client.openExternalUrl("");
    await client.openExternalUrl(null);
    await client.openExternalUrl(undefined);
    expect(page.calls).toEqual([]);
  });

  it("fails every call when the marker stands without the interface", async () => {
    const bare = createDesktopCommands({ isDesktop: () => true, shell: () => null });
    await expect(bare.listProjects()).rejects.toBeTypeOf("string");
  });
});

describe("image uploads", () => {
  it.each(uploadRows)("%s posts the file to its command", async (_method, call, fileName, cmd, argsText) => {
    const bytes = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 255]);
    await call(client, new File([bytes], fileName, { type: "image/png" }));
    expect(page.calls).toEqual([]);
    expect(page.fetches).toHaveLength(1);
    const [posted] = page.fetches;
    expect(posted.method).toBe("POST");
    expect(posted.contentType).toBe("application/octet-stream");
    expect(posted.address).toBe(`/__invoke/${cmd}?args=${encodeURIComponent(argsText)}`);
    expect(decodeURIComponent(posted.address.split("?args=")[1])).toBe(argsText);
    expect([...posted.body]).toEqual([...bytes]);
  });

  it("posts an empty file as an empty body, for the backend to refuse", async () => {
    page.fetchReply = () =>
      new Response(JSON.stringify({ err: { code: "VALIDATION_ERROR", message: "图片为空" } }), { status: 200 });
    await expect(client.importClipboardBlob(new Blob([]))).rejects.toEqual({
      code: "VALIDATION_ERROR",
      message: "图片为空",
    });
    expect(page.fetches[0].body).toHaveLength(0);
  });

  it("hands on the reply of the posted call", async () => {
    page.fetchReply = () => new Response(JSON.stringify({ ok: "/data/uploads/img_1.png" }), { status: 200 });
    await expect(client.importClipboardBlob(new Blob(["x"]))).resolves.toBe("/data/uploads/img_1.png");
  });
});

describe("event subscriptions", () => {
  it.each(subscriptionRows)("%s listens to %s and passes each payload on", async (method, event) => {
    page.reply = ({ cmd }) => ({ ok: cmd === "plugin:event|listen" ? 7 : null });
    const received: unknown[] = [];
    const unsubscribe = await client[method]((payload: unknown) => void received.push(payload));
    expect(page.calls.map(({ cmd, argsText }) => [cmd, argsText])).toEqual([
      ["plugin:event|listen", `{"event":"${event}","handler":1}`],
    ]);

    const payload = { id: "res_1", status: "succeeded", localFilePath: null };
    page.deliver(event, payload);
    page.deliver("generation://other", { id: "elsewhere" });
    expect(received).toEqual([payload]);

    await expect(unsubscribe()).resolves.toBeUndefined();
    expect(page.calls[1]).toMatchObject({ cmd: "plugin:event|unlisten", argsText: `{"event":"${event}","eventId":7}` });
    page.deliver(event, payload);
    expect(received).toHaveLength(1);

    await unsubscribe();
    expect(page.calls).toHaveLength(2);
  });

  it("fails the subscription when the shell refuses the listener", async () => {
    page.reply = () => ({ err: "invalid args `event` for command `plugin:event|listen`: invalid value" });
    await expect(client.onResultCardUpdated(() => undefined)).rejects.toMatch(/invalid args/u);
  });

  it("keeps two subscriptions apart", async () => {
    let next = 1;
    page.reply = ({ cmd }) => ({ ok: cmd === "plugin:event|listen" ? next++ : null });
    const first: ResultCard[] = [];
    const second: ResultCard[] = [];
    const stopFirst = await client.onResultCardUpdated((card) => void first.push(card));
    await client.onResultCardUpdated((card) => void second.push(card));
    await stopFirst();
    page.deliver("generation://card-updated", { id: "res_2" });
    expect(first).toEqual([]);
    expect(second).toEqual([{ id: "res_2" }]);
  });
});

describe("app version", () => {
  it.each([
    ["the shell's version", { ok: "0.2.0" }, "0.2.0"],
    ["a failed query", { err: "Command plugin:app|version not found" }, "0.1.2"],
    ["a reply that is no text", { ok: null }, "0.1.2"],
  ])("gives %s", async (_name, envelope, version) => {
    page.reply = () => envelope;
    await expect(client.getAppVersion()).resolves.toBe(version);
  });
});

describe("updates", () => {
  const offer = { rid: 41, currentVersion: "0.1.2", version: "0.2.0", body: "修复若干问题", date: "2025-06-01T08:00:00Z" };

  type Handler = (call: { cmd: string; args: Record<string, unknown> }) => unknown;

  // Answers by command; a handler's throw becomes the call's failure value.
  function answer(handlers: Record<string, Handler>) {
    page.reply = async (call) => {
      const handler = handlers[call.cmd];
      if (!handler) return { ok: null };
      try {
        return { ok: await handler(call) };
      } catch (failure) {
        return { err: failure };
      }
    };
  }

  function progressEvents(events: object[]) {
    return () => {
      for (const event of events) page.deliver("lumacrest://update-progress", event);
      return null;
    };
  }

  it("reports no update with the app's version", async () => {
    answer({ "plugin:app|version": () => "0.1.2", "plugin:updater|check": () => null });
    await expect(client.checkForAppUpdate()).resolves.toEqual({
      available: false,
      currentVersion: "0.1.2",
      version: null,
      body: "",
      date: null,
    });
  });

  it("reports a found update and holds its offer", async () => {
    answer({ "plugin:app|version": () => "0.1.2", "plugin:updater|check": () => offer });
    await expect(client.checkForAppUpdate()).resolves.toEqual({
      available: true,
      currentVersion: "0.1.2",
      version: "0.2.0",
      body: "修复若干问题",
      date: "2025-06-01T08:00:00Z",
    });
  });

  it("fills absent notes and date", async () => {
    answer({ "plugin:updater|check": () => ({ rid: 1, currentVersion: "0.1.2", version: "0.2.0", body: null, date: null }) });
    await expect(client.checkForAppUpdate()).resolves.toMatchObject({ available: true, body: "", date: null });
  });

  it("releases the offer of the last check before it asks the feed again", async () => {
    answer({ "plugin:app|version": () => "0.1.2", "plugin:updater|check": () => offer });
    await client.checkForAppUpdate();
    page.calls.length = 0;
    await client.checkForAppUpdate();
    expect(page.calls.map(({ cmd, argsText }) => [cmd, argsText])).toEqual([
      ["plugin:app|version", "{}"],
      ["plugin:resource|close", '{"rid":41}'],
      ["plugin:updater|check", "{}"],
    ]);
  });

  it("goes on when the release fails", async () => {
    answer({
      "plugin:updater|check": () => offer,
      "plugin:resource|close": () => {
        throw "resource id 41 is invalid";
      },
    });
    await client.checkForAppUpdate();
    await expect(client.checkForAppUpdate()).resolves.toMatchObject({ available: true });
  });

  it("fails a check with the updater's error, the released offer gone", async () => {
    let checks = 0;
    answer({
      "plugin:updater|check": () => {
        if (++checks === 1) return offer;
        throw "error sending request for url (https://updates.example.invalid/latest.json)";
      },
    });
    await client.checkForAppUpdate();
    await expect(client.checkForAppUpdate()).rejects.toMatch(/error sending request/u);
    await expect(client.downloadAndInstallAppUpdate()).rejects.toEqual({
      code: "UPDATE_UNAVAILABLE",
      message: "当前没有可安装的新版本",
    });
  });

  it("refuses to install without a found update", async () => {
    await expect(client.downloadAndInstallAppUpdate()).rejects.toEqual({
      code: "UPDATE_UNAVAILABLE",
      message: "当前没有可安装的新版本",
    });
    expect(page.calls).toEqual([]);
  });

  it.each([
    [
      "with a total",
      [
        { event: "Started", contentLength: 200 },
        { event: "Progress", chunkLength: 50 },
        { event: "Progress", chunkLength: 50 },
        { event: "Progress", chunkLength: 100 },
        { event: "Finished" },
      ],
      [0, 25, 50, 100, 100],
    ],
    [
      "without a total",
      [
        { event: "Started", contentLength: null },
        { event: "Progress", chunkLength: 50 },
        { event: "Progress", chunkLength: 150 },
        { event: "Finished" },
      ],
      [0, null, null, 100],
    ],
    [
      "rounded halves up and capped",
      [
        { event: "Started", contentLength: 8 },
        { event: "Progress", chunkLength: 1 },
        { event: "Progress", chunkLength: 2 },
        { event: "Progress", chunkLength: 9 },
        { event: "Finished" },
      ],
      [0, 13, 38, 100, 100],
    ],
  ])("installs and restarts, reporting progress %s", async (_name, events, reported) => {
    answer({
      "plugin:updater|check": () => offer,
      "plugin:event|listen": () => 3,
      "plugin:updater|download_and_install": progressEvents(events),
    });
    await client.checkForAppUpdate();
    page.calls.length = 0;

    const progress: (number | null)[] = [];
    await client.downloadAndInstallAppUpdate((percent) => progress.push(percent));
    expect(progress).toEqual(reported);
    expect(page.calls.map(({ cmd, argsText }) => [cmd, argsText])).toEqual([
      ["plugin:event|listen", '{"event":"lumacrest://update-progress","handler":1}'],
      ["plugin:updater|download_and_install", '{"rid":41}'],
      ["plugin:event|unlisten", '{"event":"lumacrest://update-progress","eventId":3}'],
      ["plugin:process|restart", "{}"],
    ]);

    await expect(client.downloadAndInstallAppUpdate()).rejects.toMatchObject({ code: "UPDATE_UNAVAILABLE" });
  });

  it("installs without a progress handler", async () => {
    answer({
      "plugin:updater|check": () => offer,
      "plugin:updater|download_and_install": progressEvents([{ event: "Started", contentLength: 1 }, { event: "Finished" }]),
    });
    await client.checkForAppUpdate();
    await expect(client.downloadAndInstallAppUpdate()).resolves.toBeUndefined();
    expect(page.commands()).toContain("plugin:process|restart");
  });

  it("keeps the found update after a failed install, to be tried again", async () => {
    let attempts = 0;
    answer({
      "plugin:updater|check": () => offer,
      "plugin:event|listen": () => 3,
      "plugin:updater|download_and_install": () => {
        if (++attempts === 1) throw "signature verification failed";
        return null;
      },
    });
    await client.checkForAppUpdate();
    page.calls.length = 0;

    await expect(client.downloadAndInstallAppUpdate()).rejects.toBe("signature verification failed");
    expect(page.commands()).toEqual(["plugin:event|listen", "plugin:updater|download_and_install", "plugin:event|unlisten"]);

    page.calls.length = 0;
    await client.downloadAndInstallAppUpdate();
    expect(page.calls.find((call) => call.cmd === "plugin:updater|download_and_install")?.argsText).toBe('{"rid":41}');
    expect(page.commands()).toContain("plugin:process|restart");
  });
});
