import { expect, it } from 'vitest'
import { parseLogoKeywords } from './logoKeywords'

const a32 = 'a'.repeat(32)

it.each([
  { what: 'pieces between every kind of separator, a case-insensitive repeat dropped', name: '抖音', text: '抖音,Douyin；douyin\nTikTok', keywords: ['抖音', 'Douyin', 'TikTok'] },
  { what: 'the name when the text holds nothing', name: ' Notion ', text: '', keywords: ['Notion'] },
  { what: 'nothing from separators, blanks and an empty name', name: '', text: ' ,，;；\n \u3000 ', keywords: [] },
  { what: 'nothing from a blank name', name: ' \u3000', text: '', keywords: [] },
  { what: 'runs of separators as one, blanks trimmed', name: 'x', text: 'a,,;\n  b ；，c', keywords: ['a', 'b', 'c'] },
  { what: 'a carriage return before a line feed is trimmed away', name: 'x', text: 'a\r\nb\r\n', keywords: ['a', 'b'] },
  { what: 'full-width separators', name: 'x', text: '苹果，Apple；手机', keywords: ['苹果', 'Apple', '手机'] },
  { what: 'repeats folded by full Unicode lower-casing', name: 'x', text: 'Ärger,ärger,ΟΔΟΣ,οδος', keywords: ['Ärger', 'ΟΔΟΣ'] },
  { what: 'the first appearance keeping its spelling', name: 'x', text: 'GitHub, github, GITHUB', keywords: ['GitHub'] },
  { what: 'a keyword cut to 32 characters', name: 'x', text: `${a32}bbbb`, keywords: [a32] },
  { what: 'two long pieces agreeing in their first 32 characters both kept', name: 'x', text: `${a32}bb,${a32}cc`, keywords: [a32, a32] },
  { what: 'a piece equal to an earlier keyword\'s cut dropped', name: 'x', text: `${a32}bb,${a32}`, keywords: [a32] },
  { what: 'the name cut to 32 characters', name: `  ${'名'.repeat(40)}  `, text: '', keywords: ['名'.repeat(32)] },
  { what: 'an emoji keyword', name: 'x', text: '😀, 🎉', keywords: ['😀', '🎉'] },
  { what: 'an emoji at the cut kept whole', name: 'x', text: `${'a'.repeat(31)}😀😀`, keywords: [`${'a'.repeat(31)}😀`] },
  { what: 'a text of astral characters cut by code points', name: 'x', text: '😀'.repeat(40), keywords: ['😀'.repeat(32)] },
])('parses $what', ({ name, text, keywords }) => {
  expect(parseLogoKeywords(name, text)).toEqual(keywords)
})
