// The built-in logo catalog compiled into the page. Only the preview backend reads it: in the
// desktop studio the logos come from the workspace. The rows are the very file the studio embeds,
// so the two cannot drift apart.

import builtinLogoRows from "../../../resources/builtin/logos.json";
import type { ProductLogoRecord } from "../api/types";

export interface BuiltinLogoRow {
  id: string;
  name: string;
  keywords: string[];
  local_asset_path: string;
}

export const BUILTIN_LOGO_ROWS: readonly BuiltinLogoRow[] = builtinLogoRows;

// Earlier rows are newer, one second apart, so a list sorted by time keeps the file's order.
export function builtinLogoRecords(baseTime: number): ProductLogoRecord[] {
  return BUILTIN_LOGO_ROWS.map((row, position) => ({
    id: row.id,
    name: row.name,
    keywords: [...row.keywords],
    localAssetPath: row.local_asset_path,
    isBuiltin: true,
    createdAt: baseTime - position,
    updatedAt: baseTime - position,
  }));
}
