// Names are trimmed and cut by characters (code points), as the backend does.

export function trimAndCut(text: string, maxLength: number): string {
  return Array.from(text.trim()).slice(0, maxLength).join("");
}
