// The backend's matcher reads the same case files (tests/shared/) in its own suite, so a case that
// passes on both sides means the card shows the logos that the prompt will name.
import { describe, expect, it } from 'vitest'
import sharedFile from '../../../tests/shared/logo_matching_vectors.json'
import { matchAutoLogos } from './autoLogoMatch'
import { largeMatchingCase, seededRandom, trickyMatchingCase, type GeneratedMatchingCase } from './autoLogoMatch.fixtures'

interface SharedCase {
  name: string
  params: {
    titleMode: string
    mainTitle: string
    subTitle: string
    extraPrompt: string
    excludedAutoLogoIds: string[]
  }
  logos: { id: string; name: string; keywords: string[] }[]
  expected: string[] // ids of the matched logos that are not excluded, in text order
}

// For a text-free base ("clean_base") the backend reads only the extra description. The card
// always saves "ai_headline", so its matcher takes the three texts; such a case is given to it
// as the extra description alone, which is the text the backend searches.
function pageAnswer({ params, logos }: SharedCase): string[] {
  const cleanBase = params.titleMode === 'clean_base'
  const main = cleanBase ? '' : params.mainTitle
  const sub = cleanBase ? '' : params.subTitle
  return matchAutoLogos(logos, main, sub, params.extraPrompt, params.excludedAutoLogoIds).activeAutoLogos.map(
    (logo) => logo.id,
  )
}

const sharedCases: SharedCase[] = sharedFile

describe('cases shared with the backend', () => {
  it.each(sharedCases.map((c) => [c.name, c] as const))('%s', (_, c) => {
    expect(pageAnswer(c)).toEqual(c.expected)
  })
})

function sharedCaseOf(generated: GeneratedMatchingCase): SharedCase {
  const { name, mainTitle, subTitle, extraPrompt, excludedAutoLogoIds, logos } = generated
  const c: SharedCase = {
    name,
    params: { titleMode: 'ai_headline', mainTitle, subTitle, extraPrompt, excludedAutoLogoIds },
    logos: logos.map(({ id, name, keywords }) => ({ id, name, keywords })),
    expected: [],
  }
  c.expected = pageAnswer(c)
  return c
}

// One logo a line, so that the file stays readable and its diffs small.
function caseFileText(cases: SharedCase[]): string {
  const entries = cases.map((c) =>
    [
      '  {',
      `    "name": ${JSON.stringify(c.name)},`,
      `    "params": ${JSON.stringify(c.params)},`,
      '    "logos": [',
      c.logos.map((logo) => `      ${JSON.stringify(logo)}`).join(',\n'),
      '    ],',
      `    "expected": ${JSON.stringify(c.expected)}`,
      '  }',
    ].join('\n'),
  )
  return `[\n${entries.join(',\n')}\n]\n`
}

// The generated file holds the page's answers to seeded random cases; the backend's suite checks
// that its matcher gives the same. After a deliberate change of the generator, rewrite the file
// with `npx vitest run -u` and run both suites.
describe('generated cases', () => {
  it('match the generated case file', async () => {
    const random = seededRandom(0x10c0)
    const cases = [
      ...Array.from({ length: 12 }, (_, i) => trickyMatchingCase(random, `tricky alphabet ${i + 1}`)),
      largeMatchingCase(random, 'large library, texts of about 200 characters', 200),
      largeMatchingCase(random, 'large library, texts of about 2,000 characters', 2000),
    ].map(sharedCaseOf)
    expect(cases.filter((c) => c.expected.length > 0).length).toBeGreaterThan(cases.length / 2)
    await expect(caseFileText(cases)).toMatchFileSnapshot('../../../tests/shared/logo_matching_generated_vectors.json')
  })
})
