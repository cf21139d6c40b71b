import { describe, expect, it } from "vitest";
import { setUpStore, toastLines } from "./testing/storeHarness";
import { makeBootstrapPayload, makePersona } from "./testing/studioFixtures";

function withPersonas() {
  const setup = setUpStore();
  setup.store.setState({ personas: [makePersona("per_1", { isDefault: true })] });
  return setup;
}

describe("adding a portrait from disk", () => {
  it("reads the portraits again from a new start-up payload and returns the new one", async () => {
    const { client, store } = withPersonas();
    const added = makePersona("per_2", { label: "本人出镜照", isDefault: true });
    const personas = [makePersona("per_1"), added];
    client.pickAndAddPersona.mockResolvedValue(added);
    client.bootstrap.mockResolvedValue(makeBootstrapPayload({ personas }));
    const before = store.getState();
    await expect(store.getState().addPersonaFromDisk(true)).resolves.toBe(added);
    expect(client.pickAndAddPersona).toHaveBeenCalledWith(true);
    expect(store.getState().personas).toBe(personas);
    // Only the portraits are taken from that payload.
    expect(store.getState()).toMatchObject({ apiKey: before.apiKey, settings: before.settings, activeProject: null });
    expect(toastLines(store)).toEqual(["success:已添加常用出镜人像「本人出镜照」"]);
  });

  it("changes nothing and says nothing when the dialog is cancelled", async () => {
    const { client, store } = withPersonas();
    const before = store.getState().personas;
    client.pickAndAddPersona.mockResolvedValue(null);
    await expect(store.getState().addPersonaFromDisk(false)).resolves.toBeNull();
    expect(client.bootstrap).not.toHaveBeenCalled();
    expect(store.getState().personas).toBe(before);
    expect(toastLines(store)).toEqual([]);
  });

  it("keeps the old list and shows the error when the reload fails", async () => {
    const { client, store } = withPersonas();
    const before = store.getState().personas;
    client.pickAndAddPersona.mockResolvedValue(makePersona("per_2"));
    client.bootstrap.mockRejectedValue({ code: "STORAGE_ERROR", message: "存储错误：无法读取" });
    await expect(store.getState().addPersonaFromDisk(false)).resolves.toBeNull();
    expect(store.getState().personas).toBe(before);
    expect(toastLines(store)).toEqual(["error:存储错误：无法读取"]);
  });

  it("shows the library's refusal of an eleventh portrait", async () => {
    const { client, store } = withPersonas();
    const message = "常用出镜人像库最多保存 10 张照片，请先删除不常用的照片";
    client.pickAndAddPersona.mockRejectedValue({ code: "VALIDATION_ERROR", message });
    await expect(store.getState().addPersonaFromDisk(false)).resolves.toBeNull();
    expect(toastLines(store)).toEqual([`error:${message}`]);
  });
});

describe("the default portrait and deletions", () => {
  it("sets the default with its toast and deletes without one", async () => {
    const { client, store } = withPersonas();
    const afterDefault = [makePersona("per_1"), makePersona("per_2", { isDefault: true })];
    const afterDelete = [makePersona("per_2", { isDefault: true })];
    client.setDefaultPersona.mockResolvedValue(afterDefault);
    client.deletePersona.mockResolvedValue(afterDelete);
    await expect(store.getState().setDefaultPersona("per_2")).resolves.toBe(true);
    expect(store.getState().personas).toBe(afterDefault);
    await expect(store.getState().deletePersona("per_1")).resolves.toBe(true);
    expect(client.deletePersona).toHaveBeenCalledWith("per_1");
    expect(store.getState().personas).toBe(afterDelete);
    expect(toastLines(store)).toEqual(["success:已设为新建卡片默认自动填入人像"]);
  });

  it("keeps the list on a refusal", async () => {
    const { client, store } = withPersonas();
    const before = store.getState().personas;
    client.deletePersona.mockRejectedValue({ code: "NOT_FOUND", message: "未找到该人像" });
    await expect(store.getState().deletePersona("per_gone")).resolves.toBe(false);
    expect(store.getState().personas).toBe(before);
    expect(toastLines(store)).toEqual(["error:未找到该人像"]);
  });
});
