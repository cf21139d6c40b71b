import { act, cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it } from "vitest";
import type { GenerationBatch, ResultCard } from "../api/types";
import { MODEL_CATALOG } from "../rules/modelCatalog";
import { deferred } from "../store/testing/fakeStudioClient";
import { toastLines } from "../store/testing/storeHarness";
import { makeGeneratorCard, makeParams, makeResultCard, makeSnapshot } from "../store/testing/studioFixtures";
import { renderCard } from "./testing/renderCard";

afterEach(cleanup);

const kBatch = { id: "batch_1", boundModel: "nano-banana-pro" } as GenerationBatch;
const kGenerator = makeGeneratorCard("gen_1", { params: makeParams({ modelId: "kling-4-0/image" }) });

function setUpResult(fields: Partial<ResultCard>, options: { batches?: GenerationBatch[]; selected?: boolean } = {}) {
  const card = makeResultCard("res_1", { titleSnapshot: "新品/发布: 第1弹?", createdAt: 1_718_000_000, ...fields });
  const snapshot = makeSnapshot("proj_a", {
    generatorCards: [kGenerator],
    batches: options.batches ?? [kBatch],
    resultCards: [card],
  });
  const rendered = renderCard({ type: "resultCard", card }, { snapshot, selected: options.selected });
  return { ...rendered, card, user: userEvent.setup() };
}

const finished = { status: "succeeded", localFilePath: "/data/covers/cov_1.png" };
const imageBox = () => screen.getByRole("img", { name: /^封面 / }).parentElement!;

describe("result card states", () => {
  it("shows a queued card running under its batch's model", () => {
    setUpResult({ status: "queued" });
    expect(screen.getByText("⚡ ZAP! 渲染中")).toBeTruthy();
    expect(screen.getByText("Nano Banana Pro 生成中…")).toBeTruthy();
    expect(screen.getByText("完成后自动无损落盘至本机")).toBeTruthy();
    expect(screen.queryByText("正在免流上传参考图…")).toBeNull();
    expect(screen.getByText("第 1 批")).toBeTruthy();
  });

  it("shows the upload while uploading", () => {
    setUpResult({ status: "uploading" });
    expect(screen.getByText("正在免流上传参考图…")).toBeTruthy();
  });

  it("names its generator card's model without a batch, and the first catalog model without either", () => {
    setUpResult({ status: "generating" }, { batches: [] });
    expect(screen.getByText("Kling Image 4.0 生成中…")).toBeTruthy();
    cleanup();
    setUpResult({ status: "generating", generatorCardId: "gen_gone" }, { batches: [] });
    expect(screen.getByText(`${MODEL_CATALOG[0].name} 生成中…`)).toBeTruthy();
  });

  it("shows a failure with its message in magenta, and a fallback without one", () => {
    setUpResult({ status: "failed", errorMessage: "内容未通过审核", errorCode: "CONTENT_FILTERED" });
    expect(screen.getByText("OOPS!")).toBeTruthy();
    expect(screen.getByText("内容未通过审核")).toBeTruthy();
    expect(screen.queryByText("CONTENT_FILTERED")).toBeNull();
    const card = document.querySelector<HTMLElement>(".pop-card")!;
    expect(card.style.borderColor).toBe("var(--pop-magenta)");
    cleanup();
    setUpResult({ status: "failed", errorMessage: "" }, { selected: true });
    expect(screen.getByText("该尺寸生成未成功")).toBeTruthy();
    const selected = document.querySelector<HTMLElement>(".pop-card")!;
    expect(selected.className).toContain("pop-card-selected");
    expect(selected.style.borderColor).toBe("");
  });

  it("retries once at a time, and reads as in flight until the reply", async () => {
    const { user, client, store } = setUpResult({ status: "failed", errorMessage: "网络中断" });
    const reply = deferred<ResultCard>();
    client.retryResultCard.mockReturnValue(reply.promise);
    await user.click(screen.getByRole("button", { name: "重试此尺寸" }));
    const button = screen.getByRole("button", { name: "提交重试中…" }) as HTMLButtonElement;
    expect(button.disabled).toBe(true);
    fireEvent.click(button);
    expect(client.retryResultCard).toHaveBeenCalledTimes(1);
    await act(async () => reply.resolve(makeResultCard("res_1", { status: "queued", attemptSeq: 2 })));
    expect(toastLines(store)).toEqual(["info:正在重试 3:4 尺寸任务…"]);
    expect(store.getState().activeProject!.resultCards[0].status).toBe("queued");
  });

  it("shows a removed file with no delivery buttons, but still its export warning", () => {
    setUpResult({ status: "succeeded", localFilePath: null, exportWarning: "自动导出失败：目录不可写" });
    expect(screen.getByText("原图已从历史成片库清理")).toBeTruthy();
    expect(screen.getByText("自动导出失败：目录不可写")).toBeTruthy();
    for (const name of ["复制图片", "另存为", "作为参考图继续生成"]) {
      expect(screen.queryByRole("button", { name })).toBeNull();
    }
  });

  it("draws the image box in the card's ratio, 3 : 4 for any other", () => {
    setUpResult({ ...finished, aspectRatio: "9:16" });
    expect(imageBox().parentElement!.style.aspectRatio).toBe("9 / 16");
    cleanup();
    setUpResult({ ...finished, aspectRatio: "1:1" });
    expect(imageBox().parentElement!.style.aspectRatio).toBe("3 / 4");
  });

  it("renders service texts as text", () => {
    const markup = "<b>bold</b><img src=x>";
    setUpResult({ status: "failed", errorMessage: markup, exportWarning: markup, titleSnapshot: markup });
    expect(screen.getAllByText(markup)).toHaveLength(2);
    expect(document.querySelector('img[src="x"]')).toBeNull();
    expect(document.querySelector("b")).toBeNull();
  });
});

describe("finished result card", () => {
  it("shows the cover, and the zoom button and drag strip while the pointer is over it", () => {
    const { store } = setUpResult(finished);
    const image = screen.getByRole("img", { name: "封面 3:4" });
    expect(image.getAttribute("title")).toBe("按住拖动移动卡片，双击放大查看高清细节");
    expect(image.getAttribute("draggable")).toBe("false");
    expect(screen.getByText("BOOM! 成片")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "放大查看高清封面" })).toBeNull();

    // jsdom's pointer moves between two children report no related target, which reads as
    // leaving the box: the pointer is moved onto the box and kept there.
    fireEvent.pointerEnter(imageBox());
    const strip = screen.getByTitle("按住此条可将封面直接拖进剪映 / 微信 / 文件管理器");
    expect(strip.textContent).toBe("按住此处拖进剪映 / 微信");
    expect(strip.className).toContain("nodrag");
    fireEvent.click(screen.getByRole("button", { name: "放大查看高清封面" }));
    expect(store.getState().lightboxImageSrc).toBe("/data/covers/cov_1.png");

    fireEvent.pointerLeave(imageBox());
    expect(screen.queryByRole("button", { name: "放大查看高清封面" })).toBeNull();
  });

  it("opens the lightbox on a double-click of the cover", async () => {
    const { user, store } = setUpResult(finished);
    await user.dblClick(screen.getByRole("img", { name: "封面 3:4" }));
    expect(store.getState().lightboxImageSrc).toBe("/data/covers/cov_1.png");
  });

  it("copies the cover and says so, or says why not", async () => {
    const { user, client, store } = setUpResult(finished);
    client.copyCoverToClipboard.mockResolvedValueOnce(undefined);
    await user.click(screen.getByRole("button", { name: "复制图片" }));
    expect(client.copyCoverToClipboard).toHaveBeenCalledWith("/data/covers/cov_1.png");
    await waitFor(() => expect(toastLines(store)).toEqual(["success:已复制高清封面到系统剪贴板，可直接 Cmd/Ctrl+V 粘贴"]));
    client.copyCoverToClipboard.mockRejectedValueOnce({ code: "NOT_FOUND", message: "本地封面原图不存在" });
    await user.click(screen.getByRole("button", { name: "复制图片" }));
    await waitFor(() => expect(toastLines(store)).toContain("error:本地封面原图不存在"));
  });

  it("saves under the suggested name with the stored file's extension; a cancel says nothing", async () => {
    const { user, client, store } = setUpResult({ status: "succeeded", localFilePath: "/data/covers/cov_1.jpg" });
    client.saveCoverAs.mockResolvedValueOnce(null);
    await user.click(screen.getByRole("button", { name: "另存为" }));
    expect(client.saveCoverAs).toHaveBeenCalledWith("/data/covers/cov_1.jpg", "新品_发布_ 第1弹_3x4_000000.jpg");
    await act(async () => {});
    expect(toastLines(store)).toEqual([]);
    client.saveCoverAs.mockResolvedValueOnce("/home/me/封面.jpg");
    await user.click(screen.getByRole("button", { name: "另存为" }));
    await waitFor(() => expect(toastLines(store)).toEqual(["success:高清封面已另存到本地"]));
    client.saveCoverAs.mockRejectedValueOnce({ code: "STORAGE_ERROR", message: "目标目录不可写" });
    await user.click(screen.getByRole("button", { name: "另存为" }));
    await waitFor(() => expect(toastLines(store)).toContain("error:目标目录不可写"));
  });

  it("derives a new generator card from the cover", async () => {
    const { user, client, store } = setUpResult(finished);
    client.promoteResultCard.mockResolvedValue(makeGeneratorCard("gen_2", { sourceResultCardId: "res_1" }));
    await user.click(screen.getByRole("button", { name: "作为参考图继续生成" }));
    expect(client.promoteResultCard).toHaveBeenCalledWith("res_1");
    await waitFor(() => expect(toastLines(store)).toEqual(["success:已基于该结果图向右派生精修生成器卡"]));
  });

  it("hands a drag of the strip to the shell inside the desktop studio only", async () => {
    const { user, client, store } = setUpResult(finished);
    await user.hover(screen.getByRole("img", { name: "封面 3:4" }));
    const strip = screen.getByTitle("按住此条可将封面直接拖进剪映 / 微信 / 文件管理器");
    expect(strip.getAttribute("draggable")).toBe("true");

    expect(fireEvent.dragStart(strip)).toBe(true);
    expect(client.startNativeDrag).not.toHaveBeenCalled();

    client.isDesktop.mockReturnValue(true);
    client.startNativeDrag.mockResolvedValueOnce(undefined);
    expect(fireEvent.dragStart(strip)).toBe(false);
    expect(client.startNativeDrag).toHaveBeenCalledWith("/data/covers/cov_1.png");

    client.startNativeDrag.mockRejectedValueOnce({ code: "UNKNOWN_ERROR", message: "拖拽交接未完成" });
    fireEvent.dragStart(strip);
    await waitFor(() => expect(toastLines(store)).toEqual(["error:拖拽交接未完成"]));
  });
});

describe("result card removal", () => {
  it.each([
    { title: "新品发布", label: "新品发布 (3:4 · 第2批)" },
    { title: "", label: "结果卡 (3:4 · 第2批)" },
  ])("queues itself as $label without being selected", async ({ title, label }) => {
    const { user, store, selectionRequests } = setUpResult({ titleSnapshot: title, batchIndex: 2 });
    await user.click(screen.getByRole("button", { name: "移除结果卡节点" }));
    expect(store.getState().pendingDeleteTargets).toEqual([{ id: "res_1", kind: "result", label }]);
    expect(selectionRequests).toEqual([]);
  });
});
