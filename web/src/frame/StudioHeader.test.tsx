import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { DEFAULT_SETTINGS } from "../api/defaultSettings";
import type { StudioFields } from "../store/studioState";
import { deferred } from "../store/testing/fakeStudioClient";
import { makeSnapshot, makeSummary } from "../store/testing/studioFixtures";
import { creditsText } from "./headerTexts";
import { StudioHeader } from "./StudioHeader";
import { freshPage, toastTexts } from "./testing/mockedPage";

vi.mock("../store/useStudioStore", async () => (await import("./testing/mockedPage")).storeModule());
vi.mock("../api/commandClient", async () => (await import("./testing/mockedPage")).clientModule());

afterEach(cleanup);

const keyed = { apiKey: { configured: true, maskedKey: "sk-a••••1234" } };

function showHeader(fields: Partial<StudioFields> = {}, projectName?: string) {
  const snapshot = projectName
    ? makeSnapshot("proj_a", { project: makeSummary("proj_a", { name: projectName }) })
    : undefined;
  const page = freshPage(fields, snapshot);
  render(<StudioHeader />);
  return page;
}

describe("the studio header", () => {
  it("shows the badge, and the open project's name cut at 240 px with the whole name as its tip", () => {
    const name = "2026 春季新品发布会 · 抖音与小红书封面合集（第一批）";
    showHeader({}, name);
    expect(screen.getByText("RAR! IZezuv")).toBeTruthy();
    expect(screen.getByRole("img", { name: "Lumacrest" }).getAttribute("src")).toBe("/builtin/app-icon.png");
    const chip = screen.getByText(name);
    expect(chip.getAttribute("title")).toBe(name);
    expect(chip.className).toContain("truncate");
    expect(chip.style.maxWidth).toBe("240px");
    expect(screen.getByText("/").getAttribute("aria-hidden")).toBe("true");
  });

  it("shows no project chip while no project is open", () => {
    showHeader();
    expect(screen.queryByText("/")).toBeNull();
  });

  it("offers the key setup and no credits while no key is stored", () => {
    const page = showHeader();
    expect(screen.queryByText("Kie 积分:")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "配置 Kie 算力 Key" }));
    expect(page.store.getState().kieKeyModalOpen).toBe(true);
  });

  it.each([
    [null, "--"],
    [1280, "1280.0"],
    [0, "0.0"],
    [87.25, "87.3"],
    [Number.NaN, "--"],
  ])("writes a balance of %s as %s", (credits, text) => {
    expect(creditsText(credits)).toBe(text);
  });

  it("shows the balance with a key, refreshes it with a spinning icon, and opens the key dialog from 换Key", async () => {
    const page = showHeader({ ...keyed, credits: null });
    expect(screen.getByText("--")).toBeTruthy();
    const balance = deferred<{ credits: number }>();
    page.client.fetchKieCredits.mockReturnValue(balance.promise);
    const refresh = screen.getByRole("button", { name: "刷新剩余积分" });
    expect(refresh.getAttribute("title")).toBe("刷新剩余积分");
    fireEvent.click(refresh);
    expect(refresh.className).toContain("lc-amber-text");
    expect(refresh.querySelector("svg")!.getAttribute("class")).toContain("animate-spin");
    await act(async () => balance.resolve({ credits: 1280 }));
    expect(screen.getByText("1280.0").className).toContain("lc-amber-text");
    expect(refresh.querySelector("svg")!.getAttribute("class")).not.toContain("animate-spin");

    fireEvent.click(screen.getByRole("button", { name: "换Key" }));
    expect(page.store.getState().kieKeyModalOpen).toBe(true);
  });

  it("keeps the last balance when a refresh fails", async () => {
    const page = showHeader({ ...keyed, credits: 42 });
    page.client.fetchKieCredits.mockRejectedValue({ code: "NETWORK_ERROR", message: "网络连接失败" });
    fireEvent.click(screen.getByRole("button", { name: "刷新剩余积分" }));
    await act(async () => undefined);
    expect(screen.getByText("42.0")).toBeTruthy();
    expect(toastTexts()).toEqual(["error:网络连接失败"]);
  });

  it("toggles the theme: a moon in the light theme, a sun in the dark one", async () => {
    const page = showHeader({ settings: { ...DEFAULT_SETTINGS, theme: "light" } });
    page.client.saveSettings.mockImplementation(async (sent) => sent);
    const toggle = screen.getByRole("button", { name: "切换经典波普纸本（浅色） / 纵横宇宙暗夜波普（深色）" });
    expect(toggle.querySelector("svg")!.getAttribute("class")).toContain("lucide-moon");
    fireEvent.click(toggle);
    await act(async () => undefined);
    expect(page.client.saveSettings).toHaveBeenCalledWith({ ...DEFAULT_SETTINGS, theme: "dark" });
    expect(document.documentElement.getAttribute("data-theme")).toBe("dark");
    expect(toggle.querySelector("svg")!.getAttribute("class")).toContain("lucide-sun");
    expect(toggle.style.background).toBe("var(--pop-yellow)");
  });

  it("shows the update chip only while an update is known, and both it and 设置 open the settings", () => {
    const page = showHeader();
    expect(screen.queryByRole("button", { name: /更新 v/ })).toBeNull();
    act(() => page.store.setState({ availableUpdate: { version: "0.3.0", body: "", date: null } }));
    const chip = screen.getByRole("button", { name: "更新 v0.3.0" });
    expect(chip.getAttribute("title")).toBe("发现新版本 v0.3.0，点击打开更新面板");
    fireEvent.click(chip);
    expect(page.store.getState().settingsModalOpen).toBe(true);

    act(() => page.store.getState().setSettingsModalOpen(false));
    const settings = screen.getByRole("button", { name: "设置" });
    expect(settings.getAttribute("title")).toBe("网络代理、自动导出");
    expect(screen.getByText("设置").className).toContain("sm:inline");
    fireEvent.click(settings);
    expect(page.store.getState().settingsModalOpen).toBe(true);
  });
});
