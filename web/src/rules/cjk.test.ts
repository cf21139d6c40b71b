import { expect, it } from 'vitest'
import { containsCjk } from './cjk'

it.each([
  ['新品', true],
  ['Hello', false],
  ['ＡＢＣ', false], // full-width Latin letters
  ['Pixa 教程', true],
  ['\u4E00', true],
  ['\u9FFF', true],
  ['\u3400', false], // extension A lies outside the tested block
  ['こんにちは', false],
  ['', false],
])('CJK test of %j is %s', (text, cjk) => {
  expect(containsCjk(text)).toBe(cjk)
})
