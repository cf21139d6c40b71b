import { describe, expect, it } from "vitest";
import type { UpdateProgressHandler } from "../api/studioClient";
import type { UpdateCheckResult } from "../api/types";
import { DEV_BUILD_UPDATE_NOTE, PLACEHOLDER_UPDATE_FEED_HOST } from "./appUpdateSlice";
import { deferred } from "./testing/fakeStudioClient";
import { setUpStore, toastLines } from "./testing/storeHarness";

const nothingNew: UpdateCheckResult = {
  available: false,
  currentVersion: "0.3.0",
  version: null,
  body: "",
  date: null,
};
const newer: UpdateCheckResult = {
  available: true,
  currentVersion: "0.3.0",
  version: "0.4.0",
  body: "修复了若干问题",
  date: "2026-01-05T08:00:00Z",
};
const found = { version: "0.4.0", body: "修复了若干问题", date: "2026-01-05T08:00:00Z" };
const foundToast = "info:发现 Lumacrest 新版本 v0.4.0，可点击顶部或设置页一键更新";

describe("checking for updates", () => {
  const outcomes: Array<[string, boolean, UpdateCheckResult, string | null, string[]]> = [
    ["a silent check that finds nothing", true, nothingNew, null, []],
    ["a check that finds nothing", false, nothingNew, "当前已是最新版本（v0.3.0）", ["success:当前已是最新版本（v0.3.0）"]],
    ["a silent check that finds a release", true, newer, "发现新版本 v0.4.0", [foundToast]],
    ["a check that finds a release", false, newer, "发现新版本 v0.4.0", [foundToast]],
    [
      "a check whose release names no version",
      false,
      { ...newer, version: "" },
      "当前已是最新版本（v0.3.0）",
      ["success:当前已是最新版本（v0.3.0）"],
    ],
  ];

  it.each(outcomes)("%s", async (_name, silent, result, note, toasts) => {
    const { client, store } = setUpStore();
    client.checkForAppUpdate.mockResolvedValue(result);
    await store.getState().checkForUpdates(silent);
    expect(store.getState()).toMatchObject({
      appVersion: "0.3.0",
      updateChecking: false,
      updateStatusNote: note,
      availableUpdate: result.version ? found : null,
    });
    expect(toastLines(store)).toEqual(toasts);
  });

  it("clears the note when a check starts, but a silent check keeps it until it ends", async () => {
    const { client, store } = setUpStore();
    const reply = deferred<UpdateCheckResult>();
    client.checkForAppUpdate.mockReturnValue(reply.promise);
    store.setState({ updateStatusNote: "当前已是最新版本（v0.2.0）" });
    const silent = store.getState().checkForUpdates(true);
    expect(store.getState()).toMatchObject({ updateChecking: true, updateStatusNote: "当前已是最新版本（v0.2.0）" });
    reply.resolve(nothingNew);
    await silent;
    store.setState({ updateStatusNote: "当前已是最新版本（v0.2.0）" });
    const asked = store.getState().checkForUpdates();
    expect(store.getState().updateStatusNote).toBeNull();
    await asked;
  });

  it("starts no check while a check or an install runs", async () => {
    const { client, store } = setUpStore();
    store.setState({ updateChecking: true });
    await store.getState().checkForUpdates();
    store.setState({ updateChecking: false, updateInstalling: true });
    await store.getState().checkForUpdates();
    expect(client.checkForAppUpdate).not.toHaveBeenCalled();
  });

  const failures: Array<[string, unknown, string]> = [
    [
      "a message naming the placeholder feed host",
      `error sending request for url (https://${PLACEHOLDER_UPDATE_FEED_HOST}/latest.json)`,
      DEV_BUILD_UPDATE_NOTE,
    ],
    ["a message about dns", "failed to lookup address: dns error", DEV_BUILD_UPDATE_NOTE],
    ["any other message", "签名校验失败", "检查更新失败：签名校验失败"],
    ["a value without a message", 42, "检查更新失败：操作发生未知异常"],
  ];

  it.each(failures)("a check that fails with %s shows its note as status and toast", async (_name, error, note) => {
    const { client, store } = setUpStore();
    client.checkForAppUpdate.mockRejectedValue(error);
    await store.getState().checkForUpdates();
    expect(store.getState()).toMatchObject({ updateChecking: false, updateStatusNote: note });
    expect(toastLines(store)).toEqual([`error:${note}`]);
  });

  it("fails a silent check without a note or a toast", async () => {
    const { client, store } = setUpStore();
    client.checkForAppUpdate.mockRejectedValue("签名校验失败");
    await store.getState().checkForUpdates(true);
    expect(store.getState()).toMatchObject({ updateChecking: false, updateStatusNote: null });
    expect(toastLines(store)).toEqual([]);
  });

  it("forgets a found update when a later check fails, since that check released it", async () => {
    const { client, store } = setUpStore();
    client.checkForAppUpdate.mockResolvedValueOnce(newer).mockRejectedValueOnce("network unreachable");
    await store.getState().checkForUpdates();
    expect(store.getState().availableUpdate).toEqual(found);
    await store.getState().checkForUpdates();
    expect(store.getState().availableUpdate).toBeNull();
    // Nothing is left to install, so the install button has nothing to start.
    await store.getState().installAvailableUpdate();
    expect(client.downloadAndInstallAppUpdate).not.toHaveBeenCalled();
  });
});

describe("installing an update", () => {
  it("does nothing without a found update or while an install runs", async () => {
    const { client, store } = setUpStore();
    await store.getState().installAvailableUpdate();
    store.setState({ availableUpdate: found, updateInstalling: true });
    await store.getState().installAvailableUpdate();
    expect(client.downloadAndInstallAppUpdate).not.toHaveBeenCalled();
  });

  it("shows the reported progress while it runs", async () => {
    const { client, store } = setUpStore();
    store.setState({ availableUpdate: found });
    const install = deferred<void>();
    let report: UpdateProgressHandler | undefined;
    client.downloadAndInstallAppUpdate.mockImplementation((onProgress) => {
      report = onProgress;
      return install.promise;
    });
    const installing = store.getState().installAvailableUpdate();
    expect(store.getState()).toMatchObject({ updateInstalling: true, updateProgress: 0 });
    const seen: Array<number | null> = [];
    for (const percent of [25, null, 100]) {
      report?.(percent);
      seen.push(store.getState().updateProgress);
    }
    expect(seen).toEqual([25, null, 100]);
    // The client restarts the studio once installed; the store has nothing more to do.
    install.resolve();
    await installing;
    expect(toastLines(store)).toEqual([]);
  });

  it("keeps the update available after a failed install, so it can be started again", async () => {
    const { client, store } = setUpStore();
    store.setState({ availableUpdate: found });
    client.downloadAndInstallAppUpdate.mockRejectedValue("更新包签名无效");
    await store.getState().installAvailableUpdate();
    expect(store.getState()).toMatchObject({
      updateInstalling: false,
      updateProgress: null,
      updateStatusNote: "下载或安装更新失败：更新包签名无效",
      availableUpdate: found,
    });
    expect(toastLines(store)).toEqual(["error:自动更新失败：更新包签名无效"]);
    await store.getState().installAvailableUpdate();
    expect(client.downloadAndInstallAppUpdate).toHaveBeenCalledTimes(2);
  });
});
