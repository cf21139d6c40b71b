// Texts of the studio header.

export const THEME_TOGGLE_TIP = "切换经典波普纸本（浅色） / 纵横宇宙暗夜波普（深色）";

// The balance with exactly one decimal, or "--" while none is known.
export function creditsText(credits: number | null): string {
  return credits === null || !Number.isFinite(credits) ? "--" : credits.toFixed(1);
}

export function updateChipLabel(version: string): string {
  return `更新 v${version}`;
}

export function updateChipTip(version: string): string {
  return `发现新版本 v${version}，点击打开更新面板`;
}
