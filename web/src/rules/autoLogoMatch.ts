// Which product logos a card's texts call up. Every keyword of every logo is looked up in the
// lower-cased texts; where occurrences overlap, the longer keyword takes the span, and each logo
// counts once, at the first span it takes. Lengths and positions count code points, as the
// backend's matcher does, so both sides pick the same logos and the card shows what the prompt
// will name.
import type { ProductLogoRecord } from '../api/types'
import { codePointLength, codePointOffsets } from './codePoints'
import { isBlank, trimUnicodeWhitespace } from './unicodeWhitespace'

export type MatchableLogo = Pick<ProductLogoRecord, 'id' | 'keywords'>

export interface AutoLogoMatch<L> {
  activeAutoLogos: L[]
  dismissedAutoLogos: L[]
}

// An occurrence [start, end) in code points.
export interface KeywordSpan {
  start: number
  end: number
}

// A keyword as the search needs it: trimmed and lower-cased, with what the search asks of it.
interface SearchKeyword {
  text: string
  ascii: boolean
  length: number // code points
}

// The keywords of a logo list, trimmed and lower-cased once. Lower-casing thousands of keywords
// costs more than the search itself, so the card keeps one of these per logo list and matches
// against it on every keystroke. The logo records are read when it is made and must not change
// afterwards (the page replaces records, never edits them).
export interface LogoKeywordIndex<L extends MatchableLogo> {
  readonly logos: readonly L[]
  readonly keywords: readonly (readonly SearchKeyword[])[] // per logo, in stored order
}

function isAsciiAlphanumeric(unit: number): boolean {
  return (unit >= 0x30 && unit <= 0x39) || (unit >= 0x41 && unit <= 0x5a) || (unit >= 0x61 && unit <= 0x7a)
}

function isAsciiText(text: string): boolean {
  for (let i = 0; i < text.length; i++) if (text.charCodeAt(i) > 0x7f) return false
  return true
}

function searchKeyword(lowered: string): SearchKeyword {
  return { text: lowered, ascii: isAsciiText(lowered), length: codePointLength(lowered) }
}

export function indexLogoKeywords<L extends MatchableLogo>(logos: readonly L[]): LogoKeywordIndex<L> {
  const keywords = logos.map((logo) =>
    logo.keywords.map((stored) => trimUnicodeWhitespace(stored).toLowerCase()).filter(Boolean).map(searchKeyword),
  )
  return { logos, keywords }
}

// Where each pair of adjacent UTF-16 units of a text occurs, so that one text is scanned once for
// the thousands of keywords of a library instead of once per keyword. Starts sit in chains by a
// hash of their pair, each chain in ascending order; a start whose pair only shares the hash is
// weeded out by the comparison that every start gets anyway.
class PairIndex {
  readonly text: string
  private readonly shift: number
  private readonly heads: Int32Array
  private readonly next: Int32Array

  constructor(text: string) {
    this.text = text
    const bits = Math.max(4, Math.ceil(Math.log2(text.length * 2 + 1)))
    this.shift = 32 - bits
    this.heads = new Int32Array(1 << bits).fill(-1)
    this.next = new Int32Array(text.length)
    for (let i = text.length - 2; i >= 0; i--) {
      const slot = this.slotOf(text.charCodeAt(i), text.charCodeAt(i + 1))
      this.next[i] = this.heads[slot]
      this.heads[slot] = i
    }
  }

  private slotOf(first: number, second: number): number {
    return Math.imul((first << 16) | second, 0x9e3779b1) >>> this.shift
  }

  // Every start of the needle (not empty), left to right, overlapping ones included.
  starts(needle: string): number[] {
    const text = this.text
    const found: number[] = []
    if (needle.length === 1) {
      for (let s = text.indexOf(needle); s !== -1; s = text.indexOf(needle, s + 1)) found.push(s)
      return found
    }
    for (let s = this.heads[this.slotOf(needle.charCodeAt(0), needle.charCodeAt(1))]; s !== -1; s = this.next[s]) {
      if (text.startsWith(needle, s)) found.push(s)
    }
    return found
  }
}

// The UTF-16 starts of every accepted occurrence, left to right, overlapping ones included. An
// ASCII keyword is accepted only between neighbours that are not ASCII letters or digits; any
// other keyword wherever it occurs.
function acceptedStarts(index: PairIndex, keyword: SearchKeyword): number[] {
  const { text: needle, ascii } = keyword
  const text = index.text
  if (needle.length === 0 || needle.length > text.length) return []
  const starts = index.starts(needle)
  if (!ascii || starts.length === 0) return starts
  return starts.filter(
    (s) =>
      !(s > 0 && isAsciiAlphanumeric(text.charCodeAt(s - 1))) &&
      !isAsciiAlphanumeric(text.charCodeAt(s + needle.length)),
  )
}

// Every accepted occurrence of a keyword in a text, both already lower-cased.
export function findKeywordSpans(text: string, keyword: string): KeywordSpan[] {
  const toCodePoints = codePointOffsets(text)
  return acceptedStarts(new PairIndex(text), searchKeyword(keyword)).map((s) => ({
    start: toCodePoints(s),
    end: toCodePoints(s + keyword.length),
  }))
}

interface Candidate {
  logo: number
  start: number
  end: number
  length: number
}

function findCandidates(text: string, library: LogoKeywordIndex<MatchableLogo>): Candidate[] {
  const toCodePoints = codePointOffsets(text)
  const index = new PairIndex(text)
  const candidates: Candidate[] = []
  library.keywords.forEach((keywords, logo) => {
    for (const keyword of keywords) {
      for (const s of acceptedStarts(index, keyword)) {
        const start = toCodePoints(s)
        candidates.push({ logo, start, end: toCodePoints(s + keyword.text.length), length: keyword.length })
      }
    }
  })
  // Longest keyword first, then earliest start; the sort is stable, so ties keep the order they
  // were found in and the logo listed first wins a shared keyword.
  return candidates.sort((a, b) => b.length - a.length || a.start - b.start)
}

// The logos called up by the main title, the subtitle and the extra description, in the order of
// the spans that chose them; those whose id is excluded come back as dismissed.
export function matchAutoLogos<L extends MatchableLogo>(
  logos: readonly L[] | LogoKeywordIndex<L>,
  mainTitle: string,
  subTitle: string,
  extraPrompt: string,
  excludedIds: readonly string[],
): AutoLogoMatch<L> {
  const text = `${mainTitle} ${subTitle} ${extraPrompt}`.toLowerCase()
  if (isBlank(text)) return { activeAutoLogos: [], dismissedAutoLogos: [] }
  const library = isKeywordIndex(logos) ? logos : indexLogoKeywords(logos)

  const taken = new Uint8Array(codePointLength(text))
  // A logo is chosen once, by id, at the first span it takes; its later spans still block.
  const chosen = new Map<string, { logo: L; start: number }>()
  for (const c of findCandidates(text, library)) {
    if (taken.subarray(c.start, c.end).includes(1)) continue
    taken.fill(1, c.start, c.end)
    const logo = library.logos[c.logo]
    if (!chosen.has(logo.id)) chosen.set(logo.id, { logo, start: c.start })
  }

  const excluded = new Set(excludedIds)
  const result: AutoLogoMatch<L> = { activeAutoLogos: [], dismissedAutoLogos: [] }
  for (const { logo } of [...chosen.values()].sort((a, b) => a.start - b.start)) {
    ;(excluded.has(logo.id) ? result.dismissedAutoLogos : result.activeAutoLogos).push(logo)
  }
  return result
}

function isKeywordIndex<L extends MatchableLogo>(
  logos: readonly L[] | LogoKeywordIndex<L>,
): logos is LogoKeywordIndex<L> {
  return !Array.isArray(logos)
}
