// The product logo library and the trigger words of each logo. Trigger words are parsed here
// from what the user typed, by the same rule the backend applies again.

import { fileStem } from "../api/fileReading";
import type { ProductLogoRecord } from "../api/types";
import { parseLogoKeywords } from "../rules/logoKeywords";
import { trimUnicodeWhitespace } from "../rules/unicodeWhitespace";
import { showFailure, type StoreContext } from "./storeContext";

export const FALLBACK_PRODUCT_NAME = "自定义产品";

export interface ProductLogoActions {
  // Opens the file dialog; false when it was cancelled.
  addProductLogosFromDialog(name: string | null, keywordsText: string): Promise<boolean>;
  importProductLogoFromFile(file: File, name?: string | null, keywordsText?: string | null): Promise<boolean>;
  updateProductLogoItem(logoId: string, name: string, keywordsText: string): Promise<boolean>;
  // Opens the file dialog; false when it was cancelled.
  replaceProductLogoImage(logoId: string, name: string, keywordsText: string): Promise<boolean>;
  deleteProductLogoItem(logoId: string): Promise<boolean>;
}

export function createProductLogoSlice(ctx: StoreContext): ProductLogoActions {
  const { client, set, get } = ctx;

  // Runs one logo command; a null reply is a cancelled dialog (false, nothing said), a list is
  // shown and announced.
  async function change(
    request: () => Promise<ProductLogoRecord[] | null>,
    announce: () => void,
  ): Promise<boolean> {
    try {
      const logos = await request();
      if (logos === null) return false;
      set({ productLogos: logos });
      announce();
      return true;
    } catch (error) {
      showFailure(ctx, error);
      return false;
    }
  }

  return {
    addProductLogosFromDialog(name, keywordsText) {
      const keywords = keywordsText.length > 0 ? parseLogoKeywords(name ?? "", keywordsText) : null;
      return change(
        () => client.pickAndAddProductLogo(name, keywords),
        () => get().pushToast("success", "已添加新的产品 Logo 到本地图库"),
      );
    },
    importProductLogoFromFile(file, name, keywordsText) {
      const logoName = trimUnicodeWhitespace(name ?? "") || fileStem(file) || FALLBACK_PRODUCT_NAME;
      const keywords = parseLogoKeywords(logoName, keywordsText ?? logoName);
      return change(
        () => client.importProductLogoFile(logoName, keywords, file),
        () => get().pushToast("success", `已添加产品 Logo「${logoName}」`),
      );
    },
    updateProductLogoItem(logoId, name, keywordsText) {
      const keywords = parseLogoKeywords(name, keywordsText);
      return change(
        () => client.updateProductLogo(logoId, name, keywords),
        () => get().pushToast("success", `已保存「${trimUnicodeWhitespace(name)}」Logo 配置`),
      );
    },
    replaceProductLogoImage(logoId, name, keywordsText) {
      const keywords = parseLogoKeywords(name, keywordsText);
      return change(
        () => client.pickAndReplaceProductLogoImage(logoId, name, keywords),
        () => get().pushToast("success", `已更换「${trimUnicodeWhitespace(name)}」的 Logo 图标`),
      );
    },
    deleteProductLogoItem(logoId) {
      return change(
        () => client.deleteProductLogo(logoId),
        () => get().pushToast("info", "已从产品 Logo 库移除该条目"),
      );
    },
  };
}
