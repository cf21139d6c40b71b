import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { freshPage, toastTexts } from "../frame/testing/mockedPage";
import type { DeleteTarget } from "../store/studioState";
import { deferred } from "../store/testing/fakeStudioClient";
import { makeGeneratorCard, makeImageCard, makeResultCard, makeSnapshot } from "../store/testing/studioFixtures";
import { DeleteConfirmDialog } from "./DeleteConfirmDialog";
import { CARD_DELETE_HINT, GENERATOR_DELETE_HINT, IMAGE_DELETE_HINT } from "./deleteDialogTexts";

vi.mock("../store/useStudioStore", async () => (await import("../frame/testing/mockedPage")).storeModule());
vi.mock("../api/commandClient", async () => (await import("../frame/testing/mockedPage")).clientModule());

afterEach(cleanup);

const generator: DeleteTarget = { id: "gen_1", kind: "generator", label: "新品发布" };
const image: DeleteTarget = { id: "img_1", kind: "image", label: "产品图" };
const image2: DeleteTarget = { id: "img_2", kind: "image", label: "产品图 2" };
const result: DeleteTarget = { id: "res_1", kind: "result", label: "3:4 结果" };
const result2: DeleteTarget = { id: "res_2", kind: "result", label: "9:16 结果" };

// A page with the cards the targets name, so the real removal actions find them.
function pageWaitingFor(targets: DeleteTarget[]) {
  const page = freshPage(
    {},
    makeSnapshot("proj_a", {
      generatorCards: [makeGeneratorCard("gen_1")],
      resultCards: [makeResultCard("res_1"), makeResultCard("res_2")],
      imageCards: [makeImageCard("img_1"), makeImageCard("img_2")],
    }),
  );
  page.client.deleteGeneratorCard.mockResolvedValue(undefined);
  page.client.deleteResultCard.mockResolvedValue(undefined);
  page.client.deleteCanvasImageCard.mockResolvedValue(undefined);
  page.store.getState().requestDeleteCards(targets);
  return page;
}

function dialog() {
  return screen.queryByRole("dialog");
}

describe("the delete confirmation's texts", () => {
  const cases: Array<{ name: string; targets: DeleteTarget[]; title: string; body: string; hint: string }> = [
    {
      name: "one generator card",
      targets: [generator],
      title: "确认删除生成器卡？",
      body: "即将从当前无限画布删除 「新品发布」。",
      hint: GENERATOR_DELETE_HINT,
    },
    {
      name: "one image card",
      targets: [image],
      title: "确认删除图片卡？",
      body: "即将从当前无限画布删除 「产品图」。",
      hint: IMAGE_DELETE_HINT,
    },
    {
      name: "one result card",
      targets: [result],
      title: "确认删除结果卡？",
      body: "即将从当前无限画布删除 「3:4 结果」。",
      hint: CARD_DELETE_HINT,
    },
    {
      name: "two result cards",
      targets: [result, result2],
      title: "确认删除选中的 2 张画布卡片？",
      body: "即将从当前无限画布批量移除已选中的 2 张卡片。",
      hint: CARD_DELETE_HINT,
    },
    {
      name: "two image cards",
      targets: [image, image2],
      title: "确认删除选中的 2 张画布卡片？",
      body: "即将从当前无限画布批量移除已选中的 2 张卡片。",
      hint: IMAGE_DELETE_HINT,
    },
    {
      name: "a generator among other cards",
      targets: [image, result, generator],
      title: "确认删除选中的 3 张画布卡片？",
      body: "即将从当前无限画布批量移除已选中的 3 张卡片。",
      hint: GENERATOR_DELETE_HINT,
    },
  ];

  it.each(cases)("$name", ({ targets, title, body, hint }) => {
    pageWaitingFor(targets);
    render(<DeleteConfirmDialog />);
    expect(screen.getByRole("dialog", { name: title })).toHaveProperty("ariaModal", "true");
    expect(screen.getByText(hint)).toBeTruthy();
    expect(screen.getByText((_, element) => element?.tagName === "P" && element.textContent === body)).toBeTruthy();
    expect(screen.getByRole("button", { name: "取消删除" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "确认删除" })).toBeTruthy();
  });

  it("draws nothing while no card waits", () => {
    freshPage();
    const { container } = render(<DeleteConfirmDialog />);
    expect(container.innerHTML).toBe("");
  });

  it("shows a label as text, never as markup", () => {
    pageWaitingFor([{ id: "gen_1", kind: "generator", label: "<img src=x onerror=alert(1)>" }]);
    render(<DeleteConfirmDialog />);
    expect(screen.getByText("<img src=x onerror=alert(1)>").tagName).toBe("STRONG");
    expect(dialog()!.querySelector("img")).toBeNull();
  });
});

describe("confirming and cancelling", () => {
  it("Enter confirms once: the dialog closes at once and the removal runs", () => {
    const { client } = pageWaitingFor([generator]);
    render(<DeleteConfirmDialog />);
    const enter = fireEvent.keyDown(window, { key: "Enter" });
    expect(enter).toBe(false);
    expect(dialog()).toBeNull();
    expect(client.deleteGeneratorCard).toHaveBeenCalledTimes(1);
    expect(client.deleteGeneratorCard).toHaveBeenCalledWith("gen_1");
  });

  it("ignores a held Enter's repeats", () => {
    const { client } = pageWaitingFor([image]);
    render(<DeleteConfirmDialog />);
    expect(fireEvent.keyDown(window, { key: "Enter", repeat: true })).toBe(false);
    expect(dialog()).not.toBeNull();
    expect(client.deleteCanvasImageCard).not.toHaveBeenCalled();
  });

  it("leaves Enter to a focused 取消, which cancels, and to the focused close button", async () => {
    const user = userEvent.setup();
    const page = pageWaitingFor([image]);
    render(<DeleteConfirmDialog />);
    screen.getByRole("button", { name: "取消" }).focus();
    await user.keyboard("{Enter}");
    expect(dialog()).toBeNull();
    expect(page.client.deleteCanvasImageCard).not.toHaveBeenCalled();

    act(() => page.store.getState().requestDeleteCards([image]));
    screen.getByRole("button", { name: "取消删除" }).focus();
    await user.keyboard("{Enter}");
    expect(dialog()).toBeNull();
    expect(page.client.deleteCanvasImageCard).not.toHaveBeenCalled();
  });

  it("Enter on the focused confirm button confirms exactly once", async () => {
    const user = userEvent.setup();
    const { client } = pageWaitingFor([image]);
    render(<DeleteConfirmDialog />);
    screen.getByRole("button", { name: "确认删除" }).focus();
    await user.keyboard("{Enter}");
    await act(async () => undefined);
    expect(client.deleteCanvasImageCard).toHaveBeenCalledTimes(1);
    expect(toastTexts()).toEqual(["info:已从画布移除图片卡（不会删除电脑原图文件）"]);
  });

  it.each([
    ["Escape", () => fireEvent.keyDown(window, { key: "Escape" })],
    ["the close button", () => fireEvent.click(screen.getByRole("button", { name: "取消删除" }))],
    ["取消", () => fireEvent.click(screen.getByRole("button", { name: "取消" }))],
    [
      "a click on the backdrop",
      () => {
        fireEvent.mouseDown(dialog()!);
        fireEvent.click(dialog()!);
      },
    ],
  ])("%s cancels", (_, act) => {
    const page = pageWaitingFor([result]);
    render(<DeleteConfirmDialog />);
    act();
    expect(dialog()).toBeNull();
    expect(page.store.getState().pendingDeleteTargets).toEqual([]);
    expect(page.client.deleteResultCard).not.toHaveBeenCalled();
  });

  it("keeps the dialog for clicks inside the panel and for a press that ends on the backdrop", () => {
    pageWaitingFor([result]);
    render(<DeleteConfirmDialog />);
    const body = screen.getByText(CARD_DELETE_HINT);
    fireEvent.mouseDown(body);
    fireEvent.click(body);
    fireEvent.mouseDown(body);
    fireEvent.click(dialog()!);
    expect(dialog()).not.toBeNull();
  });

  it("while a deletion runs, a new request shows 正在删除… and Enter, 取消 and the backdrop wait", async () => {
    const page = pageWaitingFor([generator]);
    const removal = deferred<void>();
    page.client.deleteGeneratorCard.mockReturnValue(removal.promise);
    render(<DeleteConfirmDialog />);
    fireEvent.click(screen.getByRole("button", { name: "确认删除" }));
    expect(dialog()).toBeNull();

    act(() => page.store.getState().requestDeleteCards([image]));
    const busy = screen.getByRole("button", { name: "正在删除…" });
    expect(busy).toHaveProperty("disabled", true);
    expect(screen.getByRole("button", { name: "取消" })).toHaveProperty("disabled", true);
    fireEvent.keyDown(window, { key: "Enter" });
    fireEvent.mouseDown(dialog()!);
    fireEvent.click(dialog()!);
    expect(page.store.getState().pendingDeleteTargets).toEqual([image]);
    expect(page.client.deleteCanvasImageCard).not.toHaveBeenCalled();

    await act(async () => removal.resolve());
    expect(screen.getByRole("button", { name: "确认删除" })).toHaveProperty("disabled", false);
    fireEvent.keyDown(window, { key: "Enter" });
    expect(page.client.deleteCanvasImageCard).toHaveBeenCalledWith("img_1");
  });

  it("clears the deleting state after a failed removal", async () => {
    const page = pageWaitingFor([generator]);
    page.client.deleteGeneratorCard.mockRejectedValue({ code: "STORAGE_ERROR", message: "磁盘已满" });
    render(<DeleteConfirmDialog />);
    fireEvent.keyDown(window, { key: "Enter" });
    await act(async () => undefined);
    act(() => page.store.getState().requestDeleteCards([generator]));
    expect(screen.getByRole("button", { name: "确认删除" })).toHaveProperty("disabled", false);
    expect(toastTexts()).toEqual(["error:磁盘已满"]);
  });

  it("answers no keys while a layer above it is open", () => {
    const page = pageWaitingFor([result]);
    page.store.setState({ lightboxImageSrc: "/builtin/templates/tpl_cutout_001.webp" });
    render(<DeleteConfirmDialog />);
    fireEvent.keyDown(window, { key: "Enter" });
    fireEvent.keyDown(window, { key: "Escape" });
    expect(page.store.getState().pendingDeleteTargets).toEqual([result]);
  });
});
