import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { Lightbox } from "./Lightbox";
import { freshPage } from "./testing/mockedPage";

vi.mock("../store/useStudioStore", async () => (await import("./testing/mockedPage")).storeModule());
vi.mock("../api/commandClient", async () => (await import("./testing/mockedPage")).clientModule());

afterEach(cleanup);

const cover = "/builtin/templates/tpl_cutout_001.webp";

function openLightbox() {
  const page = freshPage({ lightboxImageSrc: cover });
  render(<Lightbox />);
  return page;
}

describe("the lightbox", () => {
  it("shows the image in a modal dialog that takes the focus", () => {
    openLightbox();
    const dialog = screen.getByRole("dialog", { name: "高清封面大图预览" });
    expect(dialog.getAttribute("aria-modal")).toBe("true");
    expect(dialog.tabIndex).toBe(-1);
    expect(document.activeElement).toBe(dialog);
    expect(screen.getByRole("img", { name: "高清封面大图" }).getAttribute("src")).toBe(cover);
  });

  it.each([
    ["the image", () => fireEvent.click(screen.getByRole("img", { name: "高清封面大图" }))],
    ["the backdrop", () => fireEvent.click(screen.getByRole("dialog"))],
    ["the close button", () => fireEvent.click(screen.getByRole("button", { name: "关闭大图预览" }))],
    ["Escape inside it", () => fireEvent.keyDown(screen.getByRole("dialog"), { key: "Escape" })],
  ])("closes on %s", (_, close) => {
    const page = openLightbox();
    close();
    expect(page.store.getState().lightboxImageSrc).toBeNull();
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("keeps its Escape from the window, where the dialogs beneath listen", () => {
    openLightbox();
    const reachedWindow = vi.fn();
    window.addEventListener("keydown", reachedWindow);
    fireEvent.keyDown(screen.getByRole("dialog"), { key: "Escape" });
    window.removeEventListener("keydown", reachedWindow);
    expect(reachedWindow).not.toHaveBeenCalled();
  });

  it("draws nothing without an image, and gives the focus back when it closes", () => {
    const page = freshPage();
    render(
      <>
        <button type="button">打开大图</button>
        <Lightbox />
      </>,
    );
    expect(screen.queryByRole("dialog")).toBeNull();
    const opener = screen.getByRole("button", { name: "打开大图" });
    opener.focus();
    act(() => page.store.getState().setLightboxImageSrc(cover));
    expect(document.activeElement).toBe(screen.getByRole("dialog"));
    act(() => page.store.getState().setLightboxImageSrc(null));
    expect(document.activeElement).toBe(opener);
  });
});
