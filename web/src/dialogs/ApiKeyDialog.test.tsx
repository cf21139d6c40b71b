import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { freshPage, toastTexts } from "../frame/testing/mockedPage";
import { deferred } from "../store/testing/fakeStudioClient";
import { ApiKeyDialog } from "./ApiKeyDialog";

vi.mock("../store/useStudioStore", async () => (await import("../frame/testing/mockedPage")).storeModule());
vi.mock("../api/commandClient", async () => (await import("../frame/testing/mockedPage")).clientModule());

afterEach(cleanup);

function openDialog(fields = {}) {
  const page = freshPage({ kieKeyModalOpen: true, ...fields });
  render(<ApiKeyDialog />);
  return page;
}

const keyInput = () => screen.getByPlaceholderText("粘贴你的 Kie.ai Bearer API Key…") as HTMLInputElement;
const submitButton = () => screen.getByRole("button", { name: /验证并保存 Key|正在验证并查积分…/ }) as HTMLButtonElement;

describe("the API key dialog", () => {
  it("shows its guide, the key page without its scheme and the keychain promise, and focuses the input", () => {
    openDialog();
    expect(screen.getByRole("dialog", { name: "配置 Kie.ai 官方算力 API Key" })).toBeTruthy();
    for (const text of [
      "30 秒获取专属算力 Key（按实际出图直接消费，零中间商差价）：",
      "打开 Kie.ai 官网注册登录并充值积分；",
      "进入控制台「API Keys」页面，新建并复制一串 API Key；",
      "粘贴至下方输入框保存（安全加密存储于系统钥匙串，直连官方接口）。",
      "严格仅存入本机系统钥匙串",
    ]) {
      expect(screen.getByText(text)).toBeTruthy();
    }
    expect(screen.getByRole("button", { name: "用浏览器打开 kie.ai/api-key" })).toBeTruthy();
    expect(keyInput().type).toBe("password");
    expect(document.activeElement).toBe(keyInput());
    expect(screen.queryByText(/当前已绑 Key/)).toBeNull();
  });

  it("opens the key page in the system browser, and reports a refusal", async () => {
    const page = openDialog();
    page.client.openExternalUrl.mockResolvedValueOnce(undefined).mockRejectedValueOnce("Refused to open");
    const link = screen.getByRole("button", { name: "用浏览器打开 kie.ai/api-key" });
    fireEvent.click(link);
    fireEvent.click(link);
    await act(async () => undefined);
    expect(page.client.openExternalUrl.mock.calls).toEqual([["https://kie.ai/api-key"], ["https://kie.ai/api-key"]]);
    expect(toastTexts()).toEqual(["error:Refused to open"]);
  });

  it("hands over to the settings dialog from its proxy shortcut", () => {
    const page = openDialog();
    fireEvent.click(screen.getByRole("button", { name: "国内连不上？配置系统/本地代理" }));
    expect(page.store.getState()).toMatchObject({ kieKeyModalOpen: false, settingsModalOpen: true });
  });

  it.each([
    ["Escape", () => fireEvent.keyDown(window, { key: "Escape" })],
    ["the close button", () => fireEvent.click(screen.getByRole("button", { name: "关闭算力Key配置窗口" }))],
  ])("closes on %s but not on a backdrop click", (_, close) => {
    const page = openDialog();
    const backdrop = screen.getByRole("dialog");
    fireEvent.mouseDown(backdrop);
    fireEvent.click(backdrop);
    expect(page.store.getState().kieKeyModalOpen).toBe(true);
    close();
    expect(page.store.getState().kieKeyModalOpen).toBe(false);
  });

  it("refuses a key of white space only, by button and by Enter", async () => {
    const user = userEvent.setup();
    const page = openDialog();
    await user.type(keyInput(), "  \u3000 ");
    expect(submitButton().disabled).toBe(true);
    await user.keyboard("{Enter}");
    fireEvent.submit(keyInput().form!);
    expect(page.client.saveKieApiKey).not.toHaveBeenCalled();
  });

  it("saves the key as typed; on success the text is gone from the page and only the mask is left", async () => {
    const user = userEvent.setup();
    const page = openDialog();
    const reply = deferred<{ credits: number }>();
    page.client.saveKieApiKey.mockReturnValue(reply.promise);
    await user.type(keyInput(), " sk-live-1234567890abcd ");
    await user.keyboard("{Enter}");
    expect(page.client.saveKieApiKey).toHaveBeenCalledWith(" sk-live-1234567890abcd ");
    expect(submitButton().textContent).toBe("正在验证并查积分…");
    expect(submitButton().disabled).toBe(true);

    await act(async () => reply.resolve({ credits: 88 }));
    expect(page.store.getState()).toMatchObject({
      kieKeyModalOpen: false,
      apiKey: { configured: true, maskedKey: "sk-l••••abcd" },
    });
    expect(toastTexts()).toEqual(["success:Kie.ai 算力连接成功！当前可用积分：88"]);

    act(() => page.store.getState().setKieKeyModalOpen(true));
    expect(keyInput().value).toBe("");
    expect(screen.getByText("当前已绑 Key：sk-l••••abcd")).toBeTruthy();
    expect(document.body.innerHTML).not.toContain("1234567890");
    expect(JSON.stringify(page.store.getState())).not.toContain("1234567890");
  });

  it.each([
    ["abcdefgh", "当前已绑 Key：••••••••"],
    ["密钥一二三四五六七八九", "当前已绑 Key：密钥一二••••六七八九"],
  ])("masks the saved key %s by its characters", async (key, row) => {
    const user = userEvent.setup();
    const page = openDialog();
    page.client.saveKieApiKey.mockResolvedValue({ credits: 1 });
    await user.type(keyInput(), key);
    await user.click(submitButton());
    act(() => page.store.getState().setKieKeyModalOpen(true));
    expect(screen.getByText(row)).toBeTruthy();
  });

  it("keeps the typed text and stays open when the key is refused", async () => {
    const user = userEvent.setup();
    const page = openDialog();
    page.client.saveKieApiKey.mockRejectedValue({ code: "AUTH_INVALID", message: "API Key 无效或已过期" });
    await user.type(keyInput(), "sk-wrong-key");
    await user.click(submitButton());
    expect(page.store.getState().kieKeyModalOpen).toBe(true);
    expect(keyInput().value).toBe("sk-wrong-key");
    expect(submitButton().disabled).toBe(false);
    expect(toastTexts()).toEqual(["error:API Key 无效或已过期"]);
  });

  it("shows a half-typed key again after it was closed and reopened", async () => {
    const user = userEvent.setup();
    const page = openDialog();
    await user.type(keyInput(), "sk-half");
    act(() => page.store.getState().setKieKeyModalOpen(false));
    expect(screen.queryByRole("dialog")).toBeNull();
    act(() => page.store.getState().setKieKeyModalOpen(true));
    expect(keyInput().value).toBe("sk-half");
  });

  it("clears a stored key at once, without asking", async () => {
    const page = openDialog({ apiKey: { configured: true, maskedKey: "sk-a••••1234" } });
    page.client.clearKieApiKey.mockResolvedValue({ configured: false, maskedKey: null });
    expect(screen.getByText("当前已绑 Key：sk-a••••1234")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "清除" }));
    await act(async () => undefined);
    expect(page.client.clearKieApiKey).toHaveBeenCalledTimes(1);
    expect(screen.queryByText(/当前已绑 Key/)).toBeNull();
    expect(toastTexts()).toEqual(["info:已从系统钥匙串移除 Kie API Key"]);
  });
});
