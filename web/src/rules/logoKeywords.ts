// The trigger words of a product logo, from the text the user typed: pieces between separators,
// trimmed, each once ignoring letter case, cut to 32 characters; the logo's name when none is left.
import { cutCodePoints } from './codePoints'
import { trimUnicodeWhitespace } from './unicodeWhitespace'

export const LONGEST_KEYWORD = 32

const kSeparators = /[,，;；\n]+/

export function parseLogoKeywords(name: string, text: string): string[] {
  const keywords: string[] = []
  const seen = new Set<string>()
  for (const piece of text.split(kSeparators)) {
    const trimmed = trimUnicodeWhitespace(piece)
    if (!trimmed) continue
    // The whole piece is compared with the keywords taken so far, before it is cut itself.
    if (seen.has(trimmed.toLowerCase())) continue
    const keyword = cutCodePoints(trimmed, LONGEST_KEYWORD)
    seen.add(keyword.toLowerCase())
    keywords.push(keyword)
  }
  if (keywords.length > 0) return keywords
  const trimmedName = trimUnicodeWhitespace(name)
  return trimmedName ? [cutCodePoints(trimmedName, LONGEST_KEYWORD)] : []
}
