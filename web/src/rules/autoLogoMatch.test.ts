import { describe, expect, it } from 'vitest'
import { findKeywordSpans, indexLogoKeywords, matchAutoLogos, type MatchableLogo } from './autoLogoMatch'
import { largeMatchingCase, seededRandom, trickyMatchingCase } from './autoLogoMatch.fixtures'

// Cases both sides must agree on live in tests/shared (see logoMatchingVectors.test.ts); these
// are what only the page has: dismissed logos, the kept keyword index and code-point spans.

const logo = (id: string, ...keywords: string[]): MatchableLogo => ({ id, keywords })
const ids = (logos: MatchableLogo[]) => logos.map((l) => l.id)

describe('auto logo matcher', () => {
  it.each([
    {
      what: 'an excluded match is dismissed, not active',
      logos: [logo('p', 'pix'), logo('n', 'note')],
      texts: ['pix 和 note', '', ''],
      excluded: ['p'],
      active: ['n'],
      dismissed: ['p'],
    },
    {
      what: 'a dismissed logo still holds its span against a shorter keyword',
      logos: [logo('short', '光影'), logo('long', '光影大师')],
      texts: ['光影大师教程', '', ''],
      excluded: ['long'],
      active: [],
      dismissed: ['long'],
    },
    {
      what: 'dismissed and active logos both keep text order',
      logos: [logo('a', 'aa'), logo('b', 'bb'), logo('c', 'cc'), logo('d', 'dd')],
      texts: ['dd cc', 'bb', 'aa'],
      excluded: ['a', 'c'],
      active: ['d', 'b'],
      dismissed: ['c', 'a'],
    },
    {
      what: 'an excluded id that matched nothing changes nothing',
      logos: [logo('p', 'pix')],
      texts: ['pix', '', ''],
      excluded: ['q'],
      active: ['p'],
      dismissed: [],
    },
    {
      what: 'blank titles and description give two empty lists',
      logos: [logo('p', 'pix')],
      texts: [' ', '\u3000', ''],
      excluded: ['p'],
      active: [],
      dismissed: [],
    },
    {
      what: 'a logo listed twice under one id is chosen once',
      logos: [logo('p', 'pix'), logo('p', 'note')],
      texts: ['note pix', '', ''],
      excluded: [],
      active: ['p'],
      dismissed: [],
    },
  ])('$what', ({ logos, texts: [main, sub, extra], excluded, active, dismissed }) => {
    const result = matchAutoLogos(logos, main, sub, extra, excluded)
    expect({ active: ids(result.activeAutoLogos), dismissed: ids(result.dismissedAutoLogos) }).toEqual({
      active,
      dismissed,
    })
  })

  it('answers the records it was given', () => {
    const pix = logo('p', 'pix')
    expect(matchAutoLogos([pix], 'pix', '', '', []).activeAutoLogos[0]).toBe(pix)
  })

  it('answers the same from a kept keyword index as from the plain list', () => {
    const random = seededRandom(7)
    const cases = [
      ...Array.from({ length: 40 }, (_, i) => trickyMatchingCase(random, `${i}`)),
      largeMatchingCase(random, 'large', 2000),
    ]
    for (const c of cases) {
      const texts = [c.mainTitle, c.subTitle, c.extraPrompt, c.excludedAutoLogoIds] as const
      expect(matchAutoLogos(indexLogoKeywords(c.logos), ...texts), c.name).toEqual(matchAutoLogos(c.logos, ...texts))
    }
  })
})

describe('keyword spans', () => {
  it.each([
    { what: 'overlapping occurrences', text: '哈哈哈', keyword: '哈哈', spans: [[0, 2], [1, 3]] },
    { what: 'code points after astral characters', text: '😀😀pix 😀pix', keyword: 'pix', spans: [[2, 5], [7, 10]] },
    { what: 'an astral keyword counted in code points', text: 'a😀😀😀', keyword: '😀😀', spans: [[1, 3], [2, 4]] },
    { what: 'an ASCII keyword at both edges', text: 'pix pix', keyword: 'pix', spans: [[0, 3], [4, 7]] },
    { what: 'an ASCII keyword inside a word', text: 'apix pix2 pixa', keyword: 'pix', spans: [] },
    { what: 'an ASCII keyword among non-ASCII letters', text: 'épixé', keyword: 'pix', spans: [[1, 4]] },
    { what: 'a mixed keyword inside a word', text: 'apix图2', keyword: 'pix图', spans: [[1, 5]] },
    { what: 'a one-character keyword', text: 'a b a', keyword: 'a', spans: [[0, 1], [4, 5]] },
    { what: 'an empty keyword', text: 'pix', keyword: '', spans: [] },
    { what: 'a keyword longer than the text', text: 'pi', keyword: 'pix', spans: [] },
  ])('$what', ({ text, keyword, spans }) => {
    expect(findKeywordSpans(text, keyword).map((s) => [s.start, s.end])).toEqual(spans)
  })
})
