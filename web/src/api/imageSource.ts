import { pageShell, type ShellAccess } from "./shellInterface";

// Addresses an image element loads as they are: built-in files from the page's own origin,
// preview data, object URLs and remote addresses (which the content policy then blocks).
const kLoadableAsIs = ["/builtin/", "data:", "blob:", "http://", "https://"];
const kAssetOrigin = "asset://localhost/";

// A stored path or address as an image address. A local file path becomes the shell's asset
// address in the desktop studio; the browser preview holds only addresses, so it keeps the value.
export function resolveImageSource(value: string | null | undefined, access: ShellAccess = pageShell): string {
  if (!value) return "";
  const trimmed = value.trim();
  if (kLoadableAsIs.some((prefix) => trimmed.startsWith(prefix))) return trimmed;
  if (!access.isDesktop()) return trimmed;
  const shell = access.shell();
  return shell ? shell.convertFileSrc(trimmed) : trimmed;
}

// The same, drawn at most `longSide` pixels long: the shell's copy of that size for a local file on
// the desktop, the image itself for every other address and for none.
export function sizedImageSource(
  value: string | null | undefined,
  longSide: number | null,
  access: ShellAccess = pageShell,
): string {
  const address = resolveImageSource(value, access);
  return longSide !== null && address.startsWith(kAssetOrigin) ? `${address}?side=${longSide}` : address;
}
