// Texts of the settings dialog's version and update section.

export function versionHeading(appVersion: string): string {
  return `软件版本与自动更新（当前 v${appVersion}）`;
}

export function installButtonLabel(installing: boolean, progress: number | null): string {
  if (!installing) return "立即下载并重启更新";
  return progress === null ? "正在下载更新…" : `正在下载更新 ${progress}%…`;
}

// The bar's fill: the known percentage, or a fixed share while the size is unknown.
export function progressBarWidth(progress: number | null): string {
  if (progress === null || !Number.isFinite(progress)) return "35%";
  return `${Math.min(100, Math.max(0, progress))}%`;
}
