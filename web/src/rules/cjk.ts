// Whether a text holds a character of the CJK Unified Ideographs block (U+4E00 to U+9FFF).
export function containsCjk(text: string): boolean {
  return /[\u4E00-\u9FFF]/.test(text)
}
