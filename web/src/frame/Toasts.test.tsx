import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { TOAST_LIFETIME_MS } from "../store/toastSlice";
import { freshPage } from "./testing/mockedPage";
import { Toasts } from "./Toasts";

vi.mock("../store/useStudioStore", async () => (await import("./testing/mockedPage")).storeModule());
vi.mock("../api/commandClient", async () => (await import("./testing/mockedPage")).clientModule());

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const shown = () => screen.queryAllByRole("status").map((toast) => toast.textContent);

describe("the toast stack", () => {
  it("shows the store's toasts oldest first; a fifth pushes out the oldest; a click dismisses at once", () => {
    const page = freshPage();
    render(<Toasts />);
    act(() => {
      for (const text of ["一", "二", "三", "四", "五"]) page.store.getState().pushToast("info", text);
    });
    expect(shown()).toEqual(["二", "三", "四", "五"]);
    fireEvent.click(screen.getByText("三"));
    expect(shown()).toEqual(["二", "四", "五"]);
  });

  it("lets each toast go by itself after 4500 ms", () => {
    const page = freshPage();
    render(<Toasts />);
    act(() => page.store.getState().pushToast("success", "已保存"));
    act(() => vi.advanceTimersByTime(1000));
    act(() => page.store.getState().pushToast("error", "失败了"));
    act(() => vi.advanceTimersByTime(TOAST_LIFETIME_MS - 1000 - 1));
    expect(shown()).toEqual(["已保存", "失败了"]);
    act(() => vi.advanceTimersByTime(1));
    expect(shown()).toEqual(["失败了"]);
    act(() => vi.advanceTimersByTime(1000));
    expect(shown()).toEqual([]);
  });

  it.each([
    ["error", "rgb(255, 46, 99)", "rgb(255, 255, 255)", "5px 5px 0px #111111"],
    ["success", "rgb(0, 230, 118)", "rgb(17, 17, 17)", "5px 5px 0px #FF2E63"],
    ["info", "rgb(255, 214, 0)", "rgb(17, 17, 17)", "5px 5px 0px #FF2E63"],
    ["warning", "rgb(255, 214, 0)", "rgb(17, 17, 17)", "5px 5px 0px #FF2E63"],
  ])("colours a toast of kind %s", (kind, background, color, shadow) => {
    freshPage({ toasts: [{ id: "t1", kind: kind as "info", text: "消息" }] });
    render(<Toasts />);
    const toast = screen.getByRole("status");
    expect([toast.style.background, toast.style.color, toast.style.boxShadow]).toEqual([background, color, shadow]);
    expect(toast.className).toContain("-rotate-[0.8deg]");
    expect(toast.className).toContain("pointer-events-auto");
  });

  it("sits 64 px from the top, 16 px while the canvas is maximised, and lets the pointer through", () => {
    const page = freshPage();
    render(<Toasts />);
    const column = document.querySelector(".fixed") as HTMLElement;
    expect([column.style.top, column.style.right]).toEqual(["64px", "20px"]);
    expect(column.className).toContain("pointer-events-none");
    act(() => page.store.setState({ canvasMaximized: true }));
    expect(column.style.top).toBe("16px");
  });

  it("shows a toast's text as text", () => {
    freshPage({ toasts: [{ id: "t1", kind: "error", text: "<b>bold</b>" }] });
    render(<Toasts />);
    expect(screen.getByRole("status").textContent).toBe("<b>bold</b>");
    expect(screen.getByRole("status").querySelector("b")).toBeNull();
  });
});
