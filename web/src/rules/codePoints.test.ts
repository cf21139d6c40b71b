import { describe, expect, it } from 'vitest'
import { codePointLength, codePointOffsets, cutCodePoints } from './codePoints'

describe('code points', () => {
  it.each([
    ['', 0],
    ['abc', 3],
    ['新品发布', 4],
    ['😀', 1],
    ['a😀b🎉', 4],
    ['👍🏽', 2], // a base and its skin-tone modifier are two code points
    ['\uD83D', 1], // a lone surrogate counts as one
  ])('length of %j is %i', (text, length) => {
    expect(codePointLength(text)).toBe(length)
  })

  it.each([
    { text: 'abcdef', max: 3, cut: 'abc' },
    { text: 'ab', max: 3, cut: 'ab' },
    { text: '😀😀😀', max: 2, cut: '😀😀' },
    { text: `${'a'.repeat(31)}😀b`, max: 32, cut: `${'a'.repeat(31)}😀` },
    { text: `${'a'.repeat(31)}😀`, max: 31, cut: 'a'.repeat(31) },
    { text: 'x😀', max: 0, cut: '' },
  ])('cut of $text to $max', ({ text, max, cut }) => {
    expect(cutCodePoints(text, max)).toBe(cut)
  })

  it('turns UTF-16 offsets into code-point offsets', () => {
    const text = '😀a🎉b'
    const toCodePoints = codePointOffsets(text)
    expect([0, 2, 3, 5, 6].map(toCodePoints)).toEqual([0, 1, 2, 3, 4])
    expect(codePointOffsets('plain')(4)).toBe(4)
  })
})
