// The product logo library. Built-in logos can be edited and deleted like the user's own.

import type { ProductLogoRecord } from "../api/types";
import { parseLogoKeywords } from "../rules/logoKeywords";
import type { PreviewWorkspace } from "./demoWorkspace";
import type { PreviewClock } from "./previewClock";
import { refuse } from "./previewRefusal";
import { trimAndCut } from "./previewText";

const kLogoNameLength = 32;

export function addProductLogo(
  workspace: PreviewWorkspace,
  clock: PreviewClock,
  rawName: string,
  keywords: string[],
  localAssetPath: string,
): ProductLogoRecord[] {
  const name = trimAndCut(rawName, kLogoNameLength) || "自定义产品";
  const now = clock.nowSeconds();
  workspace.productLogos.unshift({
    id: `logo_custom_${clock.nowMillis()}_${clock.randomChars(4)}`,
    name,
    keywords: parseLogoKeywords(name, keywords.join(",")),
    localAssetPath,
    isBuiltin: false,
    createdAt: now,
    updatedAt: now,
  });
  return workspace.productLogos;
}

export function updateProductLogo(
  workspace: PreviewWorkspace,
  clock: PreviewClock,
  logoId: string,
  rawName: string,
  keywords: string[],
  localAssetPath?: string,
): ProductLogoRecord[] {
  const name = trimAndCut(rawName, kLogoNameLength);
  if (!name) refuse("VALIDATION_ERROR", "产品 Logo 名称不能为空");
  const logo = requireLogo(workspace, logoId, "未找到目标产品 Logo");
  logo.name = name;
  logo.keywords = parseLogoKeywords(name, keywords.join(","));
  if (localAssetPath !== undefined) logo.localAssetPath = localAssetPath;
  logo.updatedAt = clock.nowSeconds();
  return workspace.productLogos;
}

export function deleteProductLogo(workspace: PreviewWorkspace, logoId: string): ProductLogoRecord[] {
  const logo = requireLogo(workspace, logoId, "未找到待删除的产品 Logo");
  workspace.productLogos = workspace.productLogos.filter((candidate) => candidate !== logo);
  return workspace.productLogos;
}

function requireLogo(workspace: PreviewWorkspace, logoId: string, missingMessage: string): ProductLogoRecord {
  return workspace.productLogos.find((logo) => logo.id === logoId) ?? refuse("NOT_FOUND", missingMessage);
}
