import { describe, expect, it } from "vitest";
import type { AppSettings } from "../api/types";
import { DEFAULT_SETTINGS } from "../api/defaultSettings";
import { deferred } from "../store/testing/fakeStudioClient";
import { createSettingsWriter } from "./settingsWriter";

// A store of settings whose saves wait until the test answers them.
function slowStore() {
  let stored: AppSettings = { ...DEFAULT_SETTINGS };
  const saves: Array<{ sent: AppSettings; answer(ok: boolean): Promise<void> }> = [];
  const writer = createSettingsWriter({
    stored: () => stored,
    save: (settings) => {
      const reply = deferred<boolean>();
      saves.push({
        sent: settings,
        answer: async (ok) => {
          if (ok) stored = settings;
          reply.resolve(ok);
          await Promise.resolve();
          await Promise.resolve();
        },
      });
      return reply.promise;
    },
  });
  return { writer, saves, stored: () => stored };
}

describe("the settings dialog's writer", () => {
  it("sends one save at a time, and a change asked meanwhile goes with the next save, merged", async () => {
    const { writer, saves, stored } = slowStore();
    void writer.write({ manualProxyUrl: "http://127.0.0.1:1" });
    void writer.write({ manualProxyUrl: "http://127.0.0.1:10" });
    expect(saves).toHaveLength(1);
    expect(saves[0].sent.manualProxyUrl).toBe("http://127.0.0.1:1");

    void writer.write({ proxyMode: "manual" });
    void writer.write({ manualProxyUrl: "http://127.0.0.1:108" });
    expect(writer.intended()).toMatchObject({ proxyMode: "manual", manualProxyUrl: "http://127.0.0.1:108" });

    await saves[0].answer(true);
    expect(saves).toHaveLength(2);
    expect(saves[1].sent).toEqual({ ...DEFAULT_SETTINGS, proxyMode: "manual", manualProxyUrl: "http://127.0.0.1:108" });
    await saves[1].answer(true);
    expect(saves).toHaveLength(2);
    expect(stored()).toMatchObject({ proxyMode: "manual", manualProxyUrl: "http://127.0.0.1:108" });
    await expect(writer.idle()).resolves.toBeUndefined();
  });

  it("sends every key of the record, the stored ones as the store holds them after each reply", async () => {
    const { writer, saves } = slowStore();
    void writer.write({ autoExportEnabled: true, autoExportDir: "/home/me/导出" });
    void writer.write({ proxyMode: "direct" });
    await saves[0].answer(true);
    expect(Object.keys(saves[1].sent).sort()).toEqual(Object.keys(DEFAULT_SETTINGS).sort());
    expect(saves[1].sent).toMatchObject({ autoExportEnabled: true, autoExportDir: "/home/me/导出", proxyMode: "direct" });
  });

  it("adds a change to the next save only while one runs", async () => {
    const { writer, saves } = slowStore();
    expect(writer.addToNextSave({ theme: "dark" })).toBe(false);
    expect(saves).toHaveLength(0);
    void writer.write({ proxyMode: "direct" });
    expect(writer.addToNextSave({ manualProxyUrl: "http://127.0.0.1:1" })).toBe(true);
    expect(saves).toHaveLength(1);
    await saves[0].answer(true);
    expect(saves[1].sent).toMatchObject({ theme: "light", proxyMode: "direct", manualProxyUrl: "http://127.0.0.1:1" });
  });

  it("goes on after a refused save, which the intended settings no longer hold", async () => {
    const { writer, saves } = slowStore();
    void writer.write({ proxyMode: "manual" });
    expect(writer.intended().proxyMode).toBe("manual");
    await saves[0].answer(false);
    expect(writer.intended().proxyMode).toBe("system");
    void writer.write({ manualProxyUrl: "socks5://127.0.0.1:1080" });
    expect(saves).toHaveLength(2);
    expect(saves[1].sent).toMatchObject({ proxyMode: "system", manualProxyUrl: "socks5://127.0.0.1:1080" });
  });
});
