// Unicode white space (the 25 code points of the White_Space property), the set the backend trims,
// so a keyword or a text that one side calls blank is blank on the other too. It differs from
// `String.prototype.trim`, which also strips U+FEFF and keeps U+0085.

export function isUnicodeWhitespace(unit: number): boolean {
  if (unit <= 0x20) return unit === 0x20 || (unit >= 0x09 && unit <= 0x0d)
  if (unit < 0x85) return false
  switch (unit) {
    case 0x85:
    case 0xa0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202f:
    case 0x205f:
    case 0x3000:
      return true
    default:
      return unit >= 0x2000 && unit <= 0x200a
  }
}

export function trimUnicodeWhitespace(text: string): string {
  let start = 0
  let end = text.length
  while (start < end && isUnicodeWhitespace(text.charCodeAt(start))) start++
  while (end > start && isUnicodeWhitespace(text.charCodeAt(end - 1))) end--
  return start === 0 && end === text.length ? text : text.slice(start, end)
}

export function isBlank(text: string): boolean {
  for (let i = 0; i < text.length; i++) {
    if (!isUnicodeWhitespace(text.charCodeAt(i))) return false
  }
  return true
}
