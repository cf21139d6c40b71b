import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { PersonaPhoto } from "../api/types";
import { LibraryPanel } from "../library/LibraryPanel";
import { fakeClient, resetStudio, testStore, toastTexts } from "../library/testing/mockedStudio";
import { makeBootstrapPayload, makePersona } from "../store/testing/studioFixtures";

vi.mock("../store/useStudioStore", async () => (await import("../library/testing/mockedStudio")).storeModule());
vi.mock("../api/commandClient", async () => (await import("../library/testing/mockedStudio")).clientModule());

afterEach(cleanup);
beforeEach(() => resetStudio());

function showPersonas(personas: PersonaPhoto[]) {
  resetStudio({ personas, activeRailTab: "personas" });
  render(<LibraryPanel />);
}

const tenPersonas = Array.from({ length: 10 }, (_, index) =>
  makePersona(`per_${index}`, { label: `人像 ${index}`, isDefault: index === 0 }),
);
const upload = () => screen.getByRole("button", { name: "上传本人出镜照片" });
const tileOf = (label: string) => screen.getByRole("img", { name: label }).parentElement!.parentElement as HTMLElement;

describe("the personas drawer", () => {
  it.each([
    ["none", [], "0 / 10 张", true],
    ["one", [makePersona("per_1", { isDefault: true })], "1 / 10 张", false],
  ])("with %s stored counts them and asks for a default only for the first", async (_case, personas, counter, makeDefault) => {
    showPersonas(personas);
    expect(screen.getByText(counter)).toBeTruthy();
    expect(screen.getByText("设为默认的人像照会在每次新建「换人生成卡」时自动填入，免去重复上传。")).toBeTruthy();
    fakeClient.pickAndAddPersona.mockResolvedValue(null);
    fireEvent.click(upload());
    await act(async () => {});
    expect(fakeClient.pickAndAddPersona).toHaveBeenCalledWith(makeDefault);
  });

  it("adds a portrait and lists it from a fresh start-up payload", async () => {
    showPersonas([]);
    const added = makePersona("per_new", { label: "新照片", isDefault: true });
    fakeClient.pickAndAddPersona.mockResolvedValue(added);
    fakeClient.bootstrap.mockResolvedValue(makeBootstrapPayload({ personas: [added] }));
    fireEvent.click(upload());
    await act(async () => {});
    expect(screen.getByText("1 / 10 张")).toBeTruthy();
    expect(within(tileOf("新照片")).getByText("默认自动填入")).toBeTruthy();
  });

  it("shows the library's refusal of an eleventh portrait and keeps ten", async () => {
    showPersonas(tenPersonas);
    fakeClient.pickAndAddPersona.mockRejectedValue({
      code: "VALIDATION_ERROR",
      message: "常用出镜人像库最多保存 10 张照片，请先删除不常用的照片",
    });
    fireEvent.click(upload());
    await act(async () => {});
    expect(toastTexts()).toEqual(["error:常用出镜人像库最多保存 10 张照片，请先删除不常用的照片"]);
    expect(screen.getByText("10 / 10 张")).toBeTruthy();
    expect(screen.getAllByRole("img")).toHaveLength(10);
  });

  it("marks the default portrait with its sticker and offers the star to the others", async () => {
    showPersonas(tenPersonas.slice(0, 2));
    expect(within(tileOf("人像 0")).getByText("默认自动填入")).toBeTruthy();
    expect(within(tileOf("人像 0")).queryByRole("button", { name: "设为默认人像" })).toBeNull();
    expect(within(tileOf("人像 1")).queryByText("默认自动填入")).toBeNull();

    const swapped = [
      { ...tenPersonas[0], isDefault: false },
      { ...tenPersonas[1], isDefault: true },
    ];
    fakeClient.setDefaultPersona.mockResolvedValue(swapped);
    fireEvent.click(within(tileOf("人像 1")).getByRole("button", { name: "设为默认人像" }));
    await act(async () => {});
    expect(fakeClient.setDefaultPersona).toHaveBeenCalledWith("per_1");
    expect(within(tileOf("人像 1")).getByText("默认自动填入")).toBeTruthy();
    expect(toastTexts()).toEqual(["success:已设为新建卡片默认自动填入人像"]);
  });

  it("removes a portrait at once, the default one too", async () => {
    showPersonas(tenPersonas.slice(0, 2));
    fakeClient.deletePersona.mockResolvedValue([tenPersonas[1]]);
    const remove = within(tileOf("人像 0")).getByRole("button", { name: "移除常用人像" });
    expect(remove.getAttribute("title")).toBe("从常用列表移除（已有卡片引用不受影响）");
    fireEvent.click(remove);
    await act(async () => {});
    expect(fakeClient.deletePersona).toHaveBeenCalledWith("per_0");
    expect(testStore.getState().personas.map((persona) => persona.id)).toEqual(["per_1"]);
    expect(toastTexts()).toEqual([]);
  });
});
