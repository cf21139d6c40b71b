import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AppSettings, ConnectivityProbeResult } from "../api/types";
import { freshPage, toastTexts } from "../frame/testing/mockedPage";
import { DEFAULT_SETTINGS } from "../api/defaultSettings";
import type { StudioFields } from "../store/studioState";
import { deferred } from "../store/testing/fakeStudioClient";
import { PROXY_SAVE_QUIET_MS } from "./ProxyAddressField";
import { SettingsDialog } from "./SettingsDialog";

vi.mock("../store/useStudioStore", async () => (await import("../frame/testing/mockedPage")).storeModule());
vi.mock("../api/commandClient", async () => (await import("../frame/testing/mockedPage")).clientModule());

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function openSettings(settings: Partial<AppSettings> = {}, fields: Partial<StudioFields> = {}) {
  const page = freshPage({ settingsModalOpen: true, settings: { ...DEFAULT_SETTINGS, ...settings }, ...fields });
  // Every save is answered with what was sent, as the backend does.
  page.client.saveSettings.mockImplementation(async (sent) => sent);
  render(<SettingsDialog />);
  return page;
}

// Saves whose replies wait until the test answers them; the backend's reply is `stored` of what
// was sent.
function holdSaves(page: ReturnType<typeof openSettings>, stored = (sent: AppSettings) => sent) {
  const replies: Array<{ sent: AppSettings; answer(): Promise<void> }> = [];
  page.client.saveSettings.mockImplementation((sent) => {
    const reply = deferred<AppSettings>();
    const answer = () =>
      act(async () => {
        reply.resolve(stored(sent));
        for (let tick = 0; tick < 6; tick++) await Promise.resolve();
      });
    replies.push({ sent, answer });
    return reply.promise;
  });
  return replies;
}

const modeButton = (label: string) => screen.getByRole("button", { name: label });
const proxyField = () => screen.queryByRole("textbox", { name: "手动本地代理地址" }) as HTMLInputElement | null;
const sentSettings = (page: ReturnType<typeof openSettings>) => page.client.saveSettings.mock.calls.map(([sent]) => sent);

describe("the settings dialog's frame", () => {
  it("has its title and three sections, and closes on Escape or its close button, not on the backdrop", () => {
    const page = openSettings();
    expect(screen.getByRole("dialog", { name: "系统设置 · 国内网络" })).toBeTruthy();
    expect(screen.getAllByRole("region").map((section) => section.getAttribute("aria-label"))).toEqual([
      "Kie.ai 网络连接与代理模式",
      "每张成片自动同步导出到指定本地文件夹",
      "软件版本与自动更新（当前 v0.1.2）",
    ]);
    const backdrop = screen.getByRole("dialog");
    fireEvent.mouseDown(backdrop);
    fireEvent.click(backdrop);
    expect(page.store.getState().settingsModalOpen).toBe(true);
    fireEvent.keyDown(window, { key: "Escape" });
    expect(page.store.getState().settingsModalOpen).toBe(false);
    act(() => page.store.getState().setSettingsModalOpen(true));
    fireEvent.click(screen.getByRole("button", { name: "关闭设置窗口" }));
    expect(page.store.getState().settingsModalOpen).toBe(false);
  });
});

describe("the network section", () => {
  it("presses the stored mode and saves the whole settings with a new one", async () => {
    const page = openSettings({ proxyMode: "system", autoExportDir: "/home/me/导出" });
    expect(modeButton("跟随系统代理 (推荐)").getAttribute("aria-pressed")).toBe("true");
    expect(modeButton("跟随系统代理 (推荐)").className).toContain("lc-amber-chip");
    expect(modeButton("强制直连").className).toContain("lc-subtle-btn");
    fireEvent.click(modeButton("强制直连"));
    await act(async () => undefined);
    expect(sentSettings(page)).toEqual([{ ...DEFAULT_SETTINGS, proxyMode: "direct", autoExportDir: "/home/me/导出" }]);
    expect(modeButton("强制直连").getAttribute("aria-pressed")).toBe("true");
  });

  it("shows the manual address only in the manual mode", async () => {
    openSettings({ proxyMode: "direct" });
    expect(proxyField()).toBeNull();
    fireEvent.click(modeButton("手动本地代理"));
    await act(async () => undefined);
    expect(proxyField()!.value).toBe("http://127.0.0.1:7890");
    expect(proxyField()!.placeholder).toBe("例如：http://127.0.0.1:7890 或 socks5://127.0.0.1:7890");
  });

  it("tests the connection with the settings as they will stand, and shows the result until the mode changes", async () => {
    const page = openSettings({ proxyMode: "manual", manualProxyUrl: "http://127.0.0.1:7890" });
    const probe = deferred<ConnectivityProbeResult>();
    page.client.testConnectivity.mockReturnValue(probe.promise);
    fireEvent.change(proxyField()!, { target: { value: "socks5://127.0.0.1:1080" } });
    fireEvent.blur(proxyField()!);
    fireEvent.click(screen.getByRole("button", { name: "测试 Kie.ai 连通性" }));
    expect(page.client.testConnectivity).toHaveBeenCalledWith("manual", "socks5://127.0.0.1:1080");
    expect(screen.getByRole("button", { name: "探测中…" })).toHaveProperty("disabled", true);

    await act(async () => probe.resolve({ reachable: true, latencyMs: 120, statusCode: 200, detail: "连接正常（120 ms）" }));
    const box = screen.getByText("连接正常（120 ms）");
    expect(box.className).toContain("lc-emerald-chip");
    expect(screen.getByRole("button", { name: "测试 Kie.ai 连通性" })).toHaveProperty("disabled", false);

    // The result stays while the dialog is closed and opened again; a mode click hides it.
    act(() => page.store.getState().setSettingsModalOpen(false));
    act(() => page.store.getState().setSettingsModalOpen(true));
    expect(screen.getByText("连接正常（120 ms）")).toBeTruthy();
    fireEvent.click(modeButton("强制直连"));
    expect(screen.queryByText("连接正常（120 ms）")).toBeNull();
  });

  it("shows a failed test in the red box and as an error toast", async () => {
    const page = openSettings();
    page.client.testConnectivity.mockRejectedValue({ code: "NETWORK_ERROR", message: "无法连接 Kie.ai：连接超时" });
    fireEvent.click(screen.getByRole("button", { name: "测试 Kie.ai 连通性" }));
    await act(async () => undefined);
    expect(screen.getByText("无法连接 Kie.ai：连接超时").className).toContain("lc-danger-box");
    expect(toastTexts()).toEqual(["error:无法连接 Kie.ai：连接超时"]);
    expect(page.client.testConnectivity).toHaveBeenCalledWith("system", "http://127.0.0.1:7890");
  });
});

describe("typing a manual proxy address while saves are slow", () => {
  beforeEach(() => vi.useFakeTimers());

  it("saves after a quiet time, loses no keystroke to a late reply, and each save carries the latest draft", async () => {
    const page = openSettings({ proxyMode: "manual", manualProxyUrl: "" });
    const replies = holdSaves(page);
    const field = proxyField()!;
    fireEvent.focus(field);
    for (const value of ["h", "ht", "http://127.0.0.1:7"]) fireEvent.change(field, { target: { value } });
    act(() => vi.advanceTimersByTime(PROXY_SAVE_QUIET_MS - 1));
    expect(replies).toHaveLength(0);
    act(() => vi.advanceTimersByTime(1));
    expect(replies.map((reply) => reply.sent.manualProxyUrl)).toEqual(["http://127.0.0.1:7"]);

    // Typing goes on while the first save is unanswered: each keystroke waits for the next save,
    // which goes out with the latest draft as soon as the reply is in, and no reply undoes it.
    fireEvent.change(field, { target: { value: "http://127.0.0.1:78" } });
    act(() => vi.advanceTimersByTime(PROXY_SAVE_QUIET_MS));
    fireEvent.change(field, { target: { value: "http://127.0.0.1:789" } });
    expect(replies).toHaveLength(1);
    await replies[0].answer();
    expect(replies.map((reply) => reply.sent.manualProxyUrl)).toEqual(["http://127.0.0.1:7", "http://127.0.0.1:789"]);
    expect(field.value).toBe("http://127.0.0.1:789");
    fireEvent.change(field, { target: { value: "http://127.0.0.1:7890" } });
    await replies[1].answer();
    expect(field.value).toBe("http://127.0.0.1:7890");
    expect(replies.map((reply) => reply.sent.manualProxyUrl)).toEqual([
      "http://127.0.0.1:7",
      "http://127.0.0.1:789",
      "http://127.0.0.1:7890",
    ]);
    await replies[2].answer();
    act(() => vi.advanceTimersByTime(PROXY_SAVE_QUIET_MS * 2));
    expect(replies).toHaveLength(3);
    expect(page.store.getState().settings.manualProxyUrl).toBe("http://127.0.0.1:7890");
    expect(field.value).toBe("http://127.0.0.1:7890");
  });

  it("saves at once on Enter and on leaving the field, then shows the address as stored", async () => {
    const page = openSettings({ proxyMode: "manual", manualProxyUrl: "http://127.0.0.1:7890" });
    const replies = holdSaves(page, (sent) => ({ ...sent, manualProxyUrl: sent.manualProxyUrl.trim() }));
    const field = proxyField()!;
    fireEvent.focus(field);
    fireEvent.change(field, { target: { value: "http://127.0.0.1:1087" } });
    fireEvent.keyDown(field, { key: "Enter" });
    expect(replies.map((reply) => reply.sent.manualProxyUrl)).toEqual(["http://127.0.0.1:1087"]);
    fireEvent.change(field, { target: { value: " http://127.0.0.1:10870 " } });
    fireEvent.blur(field);
    await replies[0].answer();
    // Its own save is not answered yet: the field still shows what was typed.
    expect(field.value).toBe(" http://127.0.0.1:10870 ");
    expect(replies.map((reply) => reply.sent.manualProxyUrl)).toEqual(["http://127.0.0.1:1087", " http://127.0.0.1:10870 "]);
    await replies[1].answer();
    expect(field.value).toBe("http://127.0.0.1:10870");
    act(() => vi.advanceTimersByTime(PROXY_SAVE_QUIET_MS * 2));
    expect(replies).toHaveLength(2);
  });

  it("saves what was typed when the mode is changed or the dialog closed before the quiet time", async () => {
    const page = openSettings({ proxyMode: "manual", manualProxyUrl: "" });
    const replies = holdSaves(page);
    fireEvent.focus(proxyField()!);
    fireEvent.change(proxyField()!, { target: { value: "http://10.0.0.2:3128" } });
    fireEvent.blur(proxyField()!);
    fireEvent.click(modeButton("强制直连"));
    await replies[0].answer();
    await replies[1].answer();
    expect(replies.map(({ sent }) => [sent.proxyMode, sent.manualProxyUrl])).toEqual([
      ["manual", "http://10.0.0.2:3128"],
      ["direct", "http://10.0.0.2:3128"],
    ]);

    fireEvent.click(modeButton("手动本地代理"));
    await replies[2].answer();
    fireEvent.focus(proxyField()!);
    fireEvent.change(proxyField()!, { target: { value: "http://10.0.0.3:3128" } });
    fireEvent.keyDown(window, { key: "Escape" });
    expect(page.store.getState().settingsModalOpen).toBe(false);
    expect(replies[3].sent.manualProxyUrl).toBe("http://10.0.0.3:3128");
  });
});

describe("the auto-export section", () => {
  const exportSwitch = () => screen.getByRole("switch", { name: "每张成片自动同步导出到指定本地文件夹" });

  it("asks for a folder when switched on without one, and turns on only when one is chosen", async () => {
    const page = openSettings({ autoExportEnabled: false, autoExportDir: " " });
    page.client.pickDirectory.mockResolvedValueOnce(null).mockResolvedValueOnce("/home/me/封面导出");
    fireEvent.click(exportSwitch());
    await act(async () => undefined);
    expect(page.client.saveSettings).not.toHaveBeenCalled();
    expect(exportSwitch().getAttribute("aria-checked")).toBe("false");

    fireEvent.click(exportSwitch());
    await act(async () => undefined);
    expect(sentSettings(page)).toEqual([{ ...DEFAULT_SETTINGS, autoExportEnabled: true, autoExportDir: "/home/me/封面导出" }]);
    expect(exportSwitch().getAttribute("aria-checked")).toBe("true");
    expect((screen.getByRole("textbox", { name: "自动导出目录" }) as HTMLInputElement).value).toBe("/home/me/封面导出");
  });

  it("switches off and on again keeping the folder", async () => {
    const page = openSettings({ autoExportEnabled: true, autoExportDir: "/home/me/导出" });
    fireEvent.click(exportSwitch());
    await act(async () => undefined);
    fireEvent.click(exportSwitch());
    await act(async () => undefined);
    expect(page.client.pickDirectory).not.toHaveBeenCalled();
    expect(sentSettings(page).map((sent) => [sent.autoExportEnabled, sent.autoExportDir])).toEqual([
      [false, "/home/me/导出"],
      [true, "/home/me/导出"],
    ]);
  });

  it("opens one folder dialog however often its button is pressed, and reports a failed one", async () => {
    const page = openSettings();
    const picked = deferred<string | null>();
    page.client.pickDirectory.mockReturnValueOnce(picked.promise).mockRejectedValueOnce("文件对话框不可用");
    const button = screen.getByRole("button", { name: "选择文件夹" });
    fireEvent.click(button);
    fireEvent.click(button);
    fireEvent.click(exportSwitch());
    expect(page.client.pickDirectory).toHaveBeenCalledTimes(1);
    await act(async () => picked.resolve("/srv/covers"));
    expect(sentSettings(page)).toEqual([{ ...DEFAULT_SETTINGS, autoExportEnabled: true, autoExportDir: "/srv/covers" }]);

    fireEvent.click(button);
    await act(async () => undefined);
    expect(toastTexts()).toEqual(["error:文件对话框不可用"]);
    expect(page.store.getState().settings.autoExportDir).toBe("/srv/covers");
  });
});

describe("the version and update section", () => {
  const update = { version: "0.2.0", body: "修复若干问题\n新增批量导出", date: null };
  const cases: Array<{
    name: string;
    fields: Partial<StudioFields>;
    check: string;
    checkDisabled: boolean;
    shows: string[];
    install?: { label: string; disabled: boolean };
    bar?: string;
  }> = [
    { name: "idle", fields: {}, check: "检查更新", checkDisabled: false, shows: [] },
    { name: "checking", fields: { updateChecking: true }, check: "检查中…", checkDisabled: true, shows: [] },
    {
      name: "a note",
      fields: { updateStatusNote: "当前已是最新版本（v0.1.2）" },
      check: "检查更新",
      checkDisabled: false,
      shows: ["当前已是最新版本（v0.1.2）"],
    },
    {
      name: "an update found",
      fields: { availableUpdate: update, updateStatusNote: "发现新版本 v0.2.0" },
      check: "检查更新",
      checkDisabled: false,
      shows: ["发现新版本 v0.2.0", "修复若干问题\n新增批量导出"],
      install: { label: "立即下载并重启更新", disabled: false },
    },
    {
      name: "installing with a known size",
      fields: { availableUpdate: update, updateInstalling: true, updateProgress: 42 },
      check: "检查更新",
      checkDisabled: true,
      shows: ["发现新版本 v0.2.0", "修复若干问题\n新增批量导出"],
      install: { label: "正在下载更新 42%…", disabled: true },
      bar: "42%",
    },
    {
      name: "installing without a known size",
      fields: { availableUpdate: { ...update, body: "" }, updateInstalling: true, updateProgress: null },
      check: "检查更新",
      checkDisabled: true,
      shows: ["发现新版本 v0.2.0"],
      install: { label: "正在下载更新…", disabled: true },
      bar: "35%",
    },
  ];

  it.each(cases)("$name", ({ fields, check, checkDisabled, shows, install, bar }) => {
    openSettings({}, { appVersion: "0.1.2", ...fields });
    const section = screen.getByRole("region", { name: "软件版本与自动更新（当前 v0.1.2）" });
    expect(screen.getByRole("button", { name: check })).toHaveProperty("disabled", checkDisabled);
    const texts = Array.from(section.querySelectorAll("p, span.font-extrabold"), (element) => element.textContent);
    expect(texts).toEqual(shows);
    const installButton = screen.queryByRole("button", { name: /下载/ });
    expect(installButton ? { label: installButton.textContent, disabled: (installButton as HTMLButtonElement).disabled } : undefined).toEqual(install);
    const progress = screen.queryByRole("progressbar");
    expect((progress?.firstElementChild as HTMLElement | undefined)?.style.width).toBe(bar);
  });

  it("checks, finds a release, installs it with its progress, and offers it again after a failed install", async () => {
    const page = openSettings();
    page.client.checkForAppUpdate.mockResolvedValue({
      available: true,
      currentVersion: "0.1.2",
      version: "0.2.0",
      body: "",
      date: null,
    });
    const install = deferred<void>();
    let reportProgress: ((percent: number | null) => void) | undefined;
    page.client.downloadAndInstallAppUpdate.mockImplementation((onProgress) => {
      reportProgress = onProgress;
      return install.promise;
    });
    fireEvent.click(screen.getByRole("button", { name: "检查更新" }));
    await act(async () => undefined);
    fireEvent.click(screen.getByRole("button", { name: "立即下载并重启更新" }));
    expect(screen.getByRole("button", { name: "正在下载更新 0%…" })).toHaveProperty("disabled", true);
    act(() => reportProgress!(64));
    expect(screen.getByRole("button", { name: "正在下载更新 64%…" })).toBeTruthy();

    await act(async () => install.reject({ code: "UPDATE_FAILED", message: "签名校验失败" }));
    expect(screen.getByRole("button", { name: "立即下载并重启更新" })).toHaveProperty("disabled", false);
    expect(screen.queryByRole("progressbar")).toBeNull();
    expect(toastTexts()).toContain("error:自动更新失败：签名校验失败");
  });
});
