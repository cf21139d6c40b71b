import { beforeEach, describe, expect, it } from "vitest";
import type { AppSettings } from "../api/types";
import { DEFAULT_SETTINGS } from "../api/defaultSettings";
import { setUpStore, toastLines } from "./testing/storeHarness";

describe("saving the API key", () => {
  const masks: Array<[string, string, string]> = [
    ["exactly 8 characters after trimming", "  abcd1234  ", "••••••••"],
    ["9 characters", "abcd12345", "abcd••••2345"],
    ["8 characters between white space the backend trims (U+0085, U+3000)", "\u0085abcd1234\u3000", "••••••••"],
    ["a long key", "sk-live-0123456789abcdef", "sk-l••••cdef"],
    ["code points, not UTF-16 units: 8 emoji", "🔑🔑🔑🔑🔑🔑🔑🔑", "••••••••"],
    ["code points, not UTF-16 units: 9 characters with emoji", "🔑🔑ab密钥🔐xy", "🔑🔑ab••••钥🔐xy"],
  ];

  it.each(masks)("masks %s and sends the key as typed", async (_name, typed, mask) => {
    const { client, store } = setUpStore();
    client.saveKieApiKey.mockResolvedValue({ credits: 1280.5 });
    store.setState({ kieKeyModalOpen: true });
    await expect(store.getState().saveKieKey(typed)).resolves.toBe(true);
    expect(client.saveKieApiKey).toHaveBeenCalledExactlyOnceWith(typed);
    expect(store.getState()).toMatchObject({
      apiKey: { configured: true, maskedKey: mask },
      credits: 1280.5,
      creditsLoading: false,
      kieKeyModalOpen: false,
    });
    expect(toastLines(store)).toEqual(["success:Kie.ai 算力连接成功！当前可用积分：1280.5"]);
  });

  it("shows loading while the key is checked, and keeps the dialog open on a refusal", async () => {
    const { client, store } = setUpStore();
    let loadingDuringCall = false;
    client.saveKieApiKey.mockImplementation(async () => {
      loadingDuringCall = store.getState().creditsLoading;
      throw { code: "API_KEY_MISSING", message: "API Key 无效" };
    });
    store.setState({ kieKeyModalOpen: true });
    await expect(store.getState().saveKieKey("bad-key-000")).resolves.toBe(false);
    expect(loadingDuringCall).toBe(true);
    expect(store.getState()).toMatchObject({
      apiKey: { configured: false, maskedKey: null },
      credits: null,
      creditsLoading: false,
      kieKeyModalOpen: true,
    });
    expect(toastLines(store)).toEqual(["error:API Key 无效"]);
  });

  it("clears the key with the backend's status and forgets the balance", async () => {
    const { client, store } = setUpStore();
    store.setState({ apiKey: { configured: true, maskedKey: "abcd••••2345" }, credits: 30 });
    client.clearKieApiKey.mockResolvedValue({ configured: false, maskedKey: null });
    await store.getState().clearKieKey();
    expect(store.getState()).toMatchObject({ apiKey: { configured: false, maskedKey: null }, credits: null });
    expect(toastLines(store)).toEqual(["info:已从系统钥匙串移除 Kie API Key"]);
  });
});

describe("credit balance", () => {
  it("asks only when a key is configured", async () => {
    const { client, store } = setUpStore();
    await store.getState().refreshCredits();
    expect(client.fetchKieCredits).not.toHaveBeenCalled();
    expect(store.getState().creditsLoading).toBe(false);
  });

  it("takes the balance, and resets loading on a failure", async () => {
    const { client, store } = setUpStore();
    store.setState({ apiKey: { configured: true, maskedKey: "••••••••" }, credits: 5 });
    client.fetchKieCredits.mockResolvedValueOnce({ credits: 77 });
    await store.getState().refreshCredits();
    expect(store.getState()).toMatchObject({ credits: 77, creditsLoading: false });
    client.fetchKieCredits.mockRejectedValueOnce({ code: "NETWORK_ERROR", message: "网络错误：连接超时" });
    await store.getState().refreshCredits();
    expect(store.getState()).toMatchObject({ credits: 77, creditsLoading: false });
    expect(toastLines(store)).toEqual(["error:网络错误：连接超时"]);
  });
});

describe("settings", () => {
  beforeEach(() => document.documentElement.setAttribute("data-theme", "light"));

  it("takes the saved record and applies its theme", async () => {
    const { client, store } = setUpStore();
    const wanted: AppSettings = { ...DEFAULT_SETTINGS, theme: "dark", autoExportEnabled: true, autoExportDir: "/home/u/导出" };
    const saved = { ...wanted, preferredRatios: ["9:16"] };
    client.saveSettings.mockResolvedValue(saved);
    await expect(store.getState().updateSettings(wanted)).resolves.toBe(true);
    expect(client.saveSettings).toHaveBeenCalledExactlyOnceWith(wanted);
    expect(store.getState().settings).toBe(saved);
    expect(document.documentElement.getAttribute("data-theme")).toBe("dark");
  });

  it("keeps settings and theme when the backend refuses the save", async () => {
    const { client, store } = setUpStore();
    const before = store.getState().settings;
    client.saveSettings.mockRejectedValue({ code: "VALIDATION_ERROR", message: "开启自动导出前请先选择导出文件夹" });
    const ok = await store.getState().updateSettings({ ...before, theme: "dark", autoExportEnabled: true, autoExportDir: "  " });
    expect(ok).toBe(false);
    expect(store.getState().settings).toBe(before);
    expect(document.documentElement.getAttribute("data-theme")).toBe("light");
    expect(toastLines(store)).toEqual(["error:开启自动导出前请先选择导出文件夹"]);
  });

  const themes: Array<[string, string, string]> = [
    ["light", "dark", "dark"],
    ["dark", "light", "light"],
    ["sepia", "dark", "dark"],
  ];

  it.each(themes)("toggles theme %s to %s", async (current, next, attribute) => {
    const { client, store } = setUpStore();
    store.setState({ settings: { ...DEFAULT_SETTINGS, theme: current } });
    client.saveSettings.mockImplementation(async (settings) => settings);
    await store.getState().toggleTheme();
    expect(client.saveSettings.mock.calls[0][0].theme).toBe(next);
    expect(document.documentElement.getAttribute("data-theme")).toBe(attribute);
  });

  it("writes dark for any theme other than light", async () => {
    const { client, store } = setUpStore();
    client.saveSettings.mockResolvedValue({ ...DEFAULT_SETTINGS, theme: "midnight" });
    await store.getState().updateSettings({ ...DEFAULT_SETTINGS, theme: "midnight" });
    expect(document.documentElement.getAttribute("data-theme")).toBe("dark");
  });
});
