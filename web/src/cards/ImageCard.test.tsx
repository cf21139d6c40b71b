import { cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it } from "vitest";
import type { CanvasImageCard } from "../api/types";
import { toastLines } from "../store/testing/storeHarness";
import { makeGeneratorCard, makeImageCard, makeSnapshot } from "../store/testing/studioFixtures";
import { renderCard } from "./testing/renderCard";

afterEach(cleanup);

function setUpImage(fields: Partial<CanvasImageCard> = {}, desktop = false) {
  const card = makeImageCard("img_1", { title: " 产品截图 ", createdAt: 1_718_012_345, ...fields });
  const rendered = renderCard(
    { type: "imageCard", card },
    { snapshot: makeSnapshot("proj_a", { imageCards: [card] }), desktop },
  );
  return { ...rendered, card, user: userEvent.setup() };
}

const image = () => screen.getByRole("img", { name: "产品截图" });
const dragTag = () => screen.queryByTitle("按住此标签可将图片直接拖进剪映 / 微信 / 文件管理器");

describe("image card", () => {
  it("shows its trimmed title with the full one as tooltip, or the fallback", () => {
    setUpImage();
    const title = screen.getByTitle("产品截图");
    expect(title.textContent).toBe("产品截图");
    expect(image().getAttribute("title")).toBe("按住拖动移动图片卡，双击放大查看原图");
    cleanup();
    setUpImage({ title: "  " });
    expect(screen.getByRole("img", { name: "本地图片卡" })).toBeTruthy();
  });

  it("shows the zoom button, the size and, in the desktop studio, the drag tag while hovered", () => {
    const { store } = setUpImage({ naturalWidth: 1080, naturalHeight: 1440 }, true);
    expect(screen.queryByText("1080 × 1440")).toBeNull();
    // Kept on the box: jsdom's moves between its children would read as leaving it.
    fireEvent.pointerEnter(image().parentElement!);
    expect(screen.getByText("1080 × 1440")).toBeTruthy();
    expect(dragTag()?.textContent).toBe("拖出原图");
    fireEvent.click(screen.getByRole("button", { name: "放大查看原图" }));
    expect(store.getState().lightboxImageSrc).toBe("/data/uploads/img_1.png");
  });

  it("shows no drag tag outside the desktop studio and no size for a 0 × 0 image", async () => {
    const { user } = setUpImage({ naturalWidth: 0, naturalHeight: 0 });
    await user.hover(image());
    expect(screen.getByRole("button", { name: "放大查看原图" })).toBeTruthy();
    expect(screen.queryByText(/×/)).toBeNull();
    expect(dragTag()).toBeNull();
  });

  it("starts a system drag of the file from its tag", async () => {
    const { user, client } = setUpImage({}, true);
    client.startNativeDrag.mockResolvedValue(undefined);
    await user.hover(image());
    expect(fireEvent.dragStart(dragTag()!)).toBe(false);
    expect(client.startNativeDrag).toHaveBeenCalledWith("/data/uploads/img_1.png");
  });

  it("says the image is unavailable without a file, and offers nothing to do with it", () => {
    setUpImage({ localFilePath: "" });
    expect(screen.getByText("图片资源不可用")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "复制图片" })).toBeNull();
    expect(screen.queryByRole("button", { name: "作为参考图继续生成" })).toBeNull();
  });

  it("copies, saves under its own name and derives a card, each with its own confirmation", async () => {
    const { user, client, store } = setUpImage({ localFilePath: "/data/uploads/shot.webp", aspectRatio: "16:9" });
    client.copyCoverToClipboard.mockResolvedValue(undefined);
    client.saveCoverAs.mockResolvedValue("/home/me/shot.webp");
    client.promoteImageCard.mockResolvedValue(makeGeneratorCard("gen_9"));
    await user.click(screen.getByRole("button", { name: "复制图片" }));
    await user.click(screen.getByRole("button", { name: "另存为" }));
    await user.click(screen.getByRole("button", { name: "作为参考图继续生成" }));
    expect(client.saveCoverAs).toHaveBeenCalledWith("/data/uploads/shot.webp", "产品截图_16x9_012345.webp");
    expect(client.promoteImageCard).toHaveBeenCalledWith("img_1");
    await waitFor(() =>
      expect(toastLines(store)).toEqual([
        "success:已复制图片到系统剪贴板",
        "success:图片已另存到本地",
        "success:已基于该图片向右创建封面生成器卡",
      ]),
    );
  });

  it("queues itself for removal under its shown title without being selected", async () => {
    const { user, store, selectionRequests } = setUpImage({ title: "  " });
    await user.click(screen.getByRole("button", { name: "移除画布图片卡" }));
    expect(store.getState().pendingDeleteTargets).toEqual([{ id: "img_1", kind: "image", label: "本地图片卡" }]);
    expect(selectionRequests).toEqual([]);
  });

  it("renders its title as text", () => {
    setUpImage({ title: "<img src=x onerror=alert(1)>" });
    expect(screen.getByTitle("<img src=x onerror=alert(1)>")).toBeTruthy();
    expect(document.querySelector('img[src="x"]')).toBeNull();
  });
});
