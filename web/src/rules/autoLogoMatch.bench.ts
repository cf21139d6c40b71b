import { bench, describe } from 'vitest'
import { indexLogoKeywords, matchAutoLogos } from './autoLogoMatch'
import { builtinLogos, cardText, customLogos, seededRandom } from './autoLogoMatch.fixtures'

// The card runs the matcher on every keystroke: 300 custom logos of eight keywords each before the
// 65 built-in ones, against texts of 200 and 2,000 characters. It keeps the keyword index of its
// logo list between keystrokes; the plain list pays for lower-casing every keyword on each call.
const random = seededRandom(20250601)
const logos = [...customLogos(random, 300, 8), ...builtinLogos()]
const library = indexLogoKeywords(logos)

for (const length of [200, 2000]) {
  describe(`${logos.length} logos, ${length}-character text`, () => {
    const main = cardText(random, Math.floor(length * 0.1), logos)
    const sub = cardText(random, Math.floor(length * 0.1), logos)
    const extra = cardText(random, length - main.length - sub.length, logos)
    const excluded = [logos[3].id, logos[320].id]
    bench('keystroke, keyword index kept', () => {
      matchAutoLogos(library, main, sub, extra, excluded)
    })
    bench('from the plain logo list', () => {
      matchAutoLogos(logos, main, sub, extra, excluded)
    })
  })
}

bench('keyword index of the logo list', () => {
  indexLogoKeywords(logos)
})
