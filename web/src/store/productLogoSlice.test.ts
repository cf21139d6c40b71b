import { describe, expect, it } from "vitest";
import { setUpStore, toastLines } from "./testing/storeHarness";
import { makeProductLogo } from "./testing/studioFixtures";

const logoFile = (name: string) => new File([new Uint8Array([1, 2, 3])], name, { type: "image/png" });

function withLogos() {
  const setup = setUpStore();
  setup.store.setState({ productLogos: [makeProductLogo("logo_1")] });
  return setup;
}

describe("adding logos through the file dialog", () => {
  const keywordCases: Array<[string, string | null, string, string[] | null]> = [
    ["parses the typed trigger words", "豆包工作", "豆包工作, 豆包办公；豆包工作", ["豆包工作", "豆包办公"]],
    ["falls back to the name when the words are only separators", "豆包工作", " ,， ", ["豆包工作"]],
    ["sends no trigger words when none were typed", "豆包工作", "", null],
    ["parses without a name", null, "飞书", ["飞书"]],
  ];

  it.each(keywordCases)("%s", async (_name, name, text, keywords) => {
    const { client, store } = withLogos();
    const reply = [makeProductLogo("logo_1"), makeProductLogo("logo_2")];
    client.pickAndAddProductLogo.mockResolvedValue(reply);
    await expect(store.getState().addProductLogosFromDialog(name, text)).resolves.toBe(true);
    expect(client.pickAndAddProductLogo).toHaveBeenCalledWith(name, keywords);
    expect(store.getState().productLogos).toBe(reply);
    expect(toastLines(store)).toEqual(["success:已添加新的产品 Logo 到本地图库"]);
  });

  it("changes nothing and says nothing when the dialog is cancelled", async () => {
    const { client, store } = withLogos();
    const before = store.getState().productLogos;
    client.pickAndAddProductLogo.mockResolvedValue(null);
    await expect(store.getState().addProductLogosFromDialog("豆包", "")).resolves.toBe(false);
    expect(store.getState().productLogos).toBe(before);
    expect(toastLines(store)).toEqual([]);
  });
});

describe("importing a logo from a dropped file", () => {
  const nameCases: Array<[string, string, string | undefined, string | undefined, string, string[]]> = [
    ["takes the trimmed name and the typed words", "a.png", "  飞书 ", "飞书, Lark", "飞书", ["飞书", "Lark"]],
    [
      "names it after the file and parses that name",
      "钉钉,DingTalk.png",
      undefined,
      undefined,
      "钉钉,DingTalk",
      ["钉钉", "DingTalk"],
    ],
    ["names it after the file when the name is blank", "企业微信.webp", "   ", undefined, "企业微信", ["企业微信"]],
    ["names a file that is only an extension 自定义产品", ".png", undefined, undefined, "自定义产品", ["自定义产品"]],
  ];

  it.each(nameCases)("%s", async (_case, fileName, name, text, sentName, keywords) => {
    const { client, store } = withLogos();
    const reply = [makeProductLogo("logo_1"), makeProductLogo("logo_2", { name: sentName })];
    client.importProductLogoFile.mockResolvedValue(reply);
    const file = logoFile(fileName);
    await expect(store.getState().importProductLogoFromFile(file, name, text)).resolves.toBe(true);
    expect(client.importProductLogoFile).toHaveBeenCalledWith(sentName, keywords, file);
    expect(store.getState().productLogos).toBe(reply);
    expect(toastLines(store)).toEqual([`success:已添加产品 Logo「${sentName}」`]);
  });

  it("keeps the list when the image is refused", async () => {
    const { client, store } = withLogos();
    const before = store.getState().productLogos;
    client.importProductLogoFile.mockRejectedValue({ code: "VALIDATION_ERROR", message: "图片尺寸过小" });
    await expect(store.getState().importProductLogoFromFile(logoFile("a.png"))).resolves.toBe(false);
    expect(store.getState().productLogos).toBe(before);
    expect(toastLines(store)).toEqual(["error:图片尺寸过小"]);
  });
});

describe("editing a logo", () => {
  it("sends the name as typed and shows it trimmed", async () => {
    const { client, store } = withLogos();
    const reply = [makeProductLogo("logo_1", { name: "飞书" })];
    client.updateProductLogo.mockResolvedValue(reply);
    await expect(store.getState().updateProductLogoItem("logo_1", "  飞书 ", "")).resolves.toBe(true);
    expect(client.updateProductLogo).toHaveBeenCalledWith("logo_1", "  飞书 ", ["飞书"]);
    expect(store.getState().productLogos).toBe(reply);
    expect(toastLines(store)).toEqual(["success:已保存「飞书」Logo 配置"]);
  });

  it("replaces the image through the file dialog, and a cancelled dialog changes nothing", async () => {
    const { client, store } = withLogos();
    const before = store.getState().productLogos;
    client.pickAndReplaceProductLogoImage.mockResolvedValueOnce(null);
    await expect(store.getState().replaceProductLogoImage("logo_1", " 飞书 ", "Lark")).resolves.toBe(false);
    expect(store.getState().productLogos).toBe(before);
    expect(toastLines(store)).toEqual([]);

    const reply = [makeProductLogo("logo_1", { localAssetPath: "/data/logos/new.png" })];
    client.pickAndReplaceProductLogoImage.mockResolvedValueOnce(reply);
    await expect(store.getState().replaceProductLogoImage("logo_1", " 飞书 ", "Lark")).resolves.toBe(true);
    expect(client.pickAndReplaceProductLogoImage).toHaveBeenLastCalledWith("logo_1", " 飞书 ", ["Lark"]);
    expect(store.getState().productLogos).toBe(reply);
    expect(toastLines(store)).toEqual(["success:已更换「飞书」的 Logo 图标"]);
  });

  it("deletes with its toast, and keeps the list when the logo is gone", async () => {
    const { client, store } = withLogos();
    client.deleteProductLogo.mockResolvedValueOnce([]);
    await expect(store.getState().deleteProductLogoItem("logo_1")).resolves.toBe(true);
    expect(store.getState().productLogos).toEqual([]);
    client.deleteProductLogo.mockRejectedValueOnce({ code: "NOT_FOUND", message: "未找到该产品 Logo" });
    await expect(store.getState().deleteProductLogoItem("logo_1")).resolves.toBe(false);
    expect(toastLines(store)).toEqual(["info:已从产品 Logo 库移除该条目", "error:未找到该产品 Logo"]);
  });
});
