// Lengths, cuts and positions of texts counted in code points, as the backend counts them, so a cut
// never leaves half of an emoji behind and a position means the same on both sides. A lone
// surrogate counts as one code point, as `Array.from` and the string iterator see it.

const kSurrogate = /[\uD800-\uDFFF]/

export function codePointLength(text: string): number {
  if (!kSurrogate.test(text)) return text.length
  let count = 0
  for (const _ of text) count++
  return count
}

// The first `max` code points of the text.
export function cutCodePoints(text: string, max: number): string {
  if (text.length <= max) return text
  let units = 0
  let count = 0
  for (const char of text) {
    if (count === max) break
    units += char.length
    count++
  }
  return text.slice(0, units)
}

// The number of UTF-16 units of the code point that starts at `index`: 2 for a surrogate pair.
export function codePointUnitsAt(text: string, index: number): number {
  const first = text.charCodeAt(index)
  if (first < 0xd800 || first > 0xdbff || index + 1 >= text.length) return 1
  const second = text.charCodeAt(index + 1)
  return second >= 0xdc00 && second <= 0xdfff ? 2 : 1
}

// Turns UTF-16 offsets of one text into code-point offsets. For a text without surrogates the two
// are the same and nothing is built.
export function codePointOffsets(text: string): (unitIndex: number) => number {
  if (!kSurrogate.test(text)) return (unitIndex) => unitIndex
  const offsets = new Uint32Array(text.length + 1)
  let count = 0
  for (let i = 0; i < text.length; ) {
    const units = codePointUnitsAt(text, i)
    offsets[i] = count
    if (units === 2) offsets[i + 1] = count
    i += units
    count++
  }
  offsets[text.length] = count
  return (unitIndex) => offsets[unitIndex]
}
