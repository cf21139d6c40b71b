import { describe, expect, it } from 'vitest'
import { isBlank, trimUnicodeWhitespace } from './unicodeWhitespace'

describe('Unicode white space', () => {
  const every = '\t\n\v\f\r \u0085\u00A0\u1680\u2000\u2001\u2002\u2003\u2004\u2005\u2006\u2007\u2008\u2009\u200A\u2028\u2029\u202F\u205F\u3000'

  it('trims all 25 white-space code points and nothing else', () => {
    expect([...every]).toHaveLength(25)
    expect(trimUnicodeWhitespace(`${every}a b${every}`)).toBe('a b')
    // U+FEFF and U+200B are not white space, though String.prototype.trim takes the first.
    expect(trimUnicodeWhitespace('\uFEFFa\u200B')).toBe('\uFEFFa\u200B')
  })

  it.each([
    ['', true],
    [every, true],
    ['  x ', false],
    ['\uFEFF', false],
  ])('blank test of %j is %s', (text, blank) => {
    expect(isBlank(text)).toBe(blank)
  })
})
