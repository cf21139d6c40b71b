import { afterEach, describe, expect, it, vi } from "vitest";
import type { PreviewBackendApi } from "./previewBackendApi";
import { RANDOM_CHAR, START_MILLIS, START_SECONDS, refusalOf, startPreview } from "./previewBackendFixture";

afterEach(() => {
  vi.useRealTimers();
});

const kCustomId = `logo_custom_${START_MILLIS}_${RANDOM_CHAR.repeat(4)}`;

describe("addProductLogo", () => {
  it("puts the new logo first, its keywords parsed from the given ones", async () => {
    const logos = await startPreview().addProductLogo(
      "  青柚 AI  ",
      ["青柚，qingyou", " QingYou ", "", "青柚ai"],
      "data:image/png;base64,AA",
    );

    expect(logos).toHaveLength(66);
    expect(logos[0]).toEqual({
      id: kCustomId,
      name: "青柚 AI",
      keywords: ["青柚", "qingyou", "青柚ai"],
      localAssetPath: "data:image/png;base64,AA",
      isBuiltin: false,
      createdAt: START_SECONDS,
      updatedAt: START_SECONDS,
    });
  });

  it.each([
    ["the name is the only keyword when none is given", "Notion Pro", [], "Notion Pro", ["Notion Pro"]],
    ["a blank name becomes 自定义产品", "  ", [], "自定义产品", ["自定义产品"]],
    ["the name is cut to 32 characters", "名".repeat(31) + "😀尾", ["k"], "名".repeat(31) + "😀", ["k"]],
  ])("%s", async (_case, name, keywords, storedName, storedKeywords) => {
    const [logo] = await startPreview().addProductLogo(name, keywords, "data:x");

    expect([logo.name, logo.keywords]).toEqual([storedName, storedKeywords]);
  });
});

describe("updateProductLogo", () => {
  it("renames, re-parses the keywords and stamps the time, keeping the image unless one is given", async () => {
    const backend = startPreview();
    vi.setSystemTime(START_MILLIS + 60_000);

    const [, renamed] = await backend.updateProductLogo("logo_doubao", "  豆包 App ", ["豆包;DOUBAO", "doubao"]);
    expect(renamed).toEqual({
      id: "logo_doubao",
      name: "豆包 App",
      keywords: ["豆包", "DOUBAO"],
      localAssetPath: "/builtin/logos/logo_doubao.png",
      isBuiltin: true,
      createdAt: 1_763_999_999,
      updatedAt: START_SECONDS + 60,
    });

    const [, replaced] = await backend.updateProductLogo("logo_doubao", "豆包", [], "data:new");
    expect([replaced.keywords, replaced.localAssetPath]).toEqual([["豆包"], "data:new"]);
  });

  it.each([
    ["a blank name", "logo_doubao", "  ", { code: "VALIDATION_ERROR", message: "产品 Logo 名称不能为空" }],
    ["a missing logo", "logo_missing", "名", { code: "NOT_FOUND", message: "未找到目标产品 Logo" }],
  ])("refuses %s", async (_case, logoId, name, refusal) => {
    const backend = startPreview();

    expect(await refusalOf(backend.updateProductLogo(logoId, name, ["k"]))).toEqual(refusal);
    expect((await backend.listProductLogos())[1].name).toBe("豆包");
  });
});

describe("deleteProductLogo", () => {
  it.each([
    ["a built-in logo", async () => "logo_notion"],
    ["a custom logo", async (backend: PreviewBackendApi) => (await backend.addProductLogo("我的", [], "data:x"))[0].id],
  ])("removes %s", async (_case, idOf) => {
    const backend = startPreview();
    const logoId = await idOf(backend);
    const before = await backend.listProductLogos();

    const after = await backend.deleteProductLogo(logoId);
    expect(after).toEqual(before.filter((logo) => logo.id !== logoId));
  });

  it("refuses a missing logo", async () => {
    expect(await refusalOf(startPreview().deleteProductLogo("logo_missing"))).toEqual({
      code: "NOT_FOUND",
      message: "未找到待删除的产品 Logo",
    });
  });
});
