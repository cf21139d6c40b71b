// Generated logo libraries and card texts for the matcher's benchmark and its randomised checks.
// A seeded generator makes the same cases on every run.
import builtinLogoFile from '../../../resources/builtin/logos.json'
import type { ProductLogoRecord } from '../api/types'
import { cutCodePoints } from './codePoints'

export type Random = () => number

// mulberry32: small, fast and good enough to spread test cases.
export function seededRandom(seed: number): Random {
  let state = seed >>> 0
  return () => {
    state = (state + 0x6d2b79f5) >>> 0
    let t = state
    t = Math.imul(t ^ (t >>> 15), t | 1)
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61)
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296
  }
}

export function pick<T>(random: Random, items: readonly T[]): T {
  return items[Math.floor(random() * items.length)]
}

function intBetween(random: Random, low: number, high: number): number {
  return low + Math.floor(random() * (high - low + 1))
}

export function builtinLogos(): ProductLogoRecord[] {
  return builtinLogoFile.map((logo) => ({
    id: logo.id,
    name: logo.name,
    keywords: logo.keywords,
    localAssetPath: logo.local_asset_path,
    isBuiltin: true,
    createdAt: 0,
    updatedAt: 0,
  }))
}

const kHan = '的一是在人有我他这中大来上国个到说们为子和你地出道也时年得就那要下以生会自着去之过家学对可她里后小么心多天而能好都然没日于起还发成事只作当想看文无开手十用主行方又如前所本见经头面公同三已老从动两长知民样现分将外但身些与高意进把法此实回二理美点月明社'
const kLetters = 'abcdefghijklmnopqrstuvwxyz'
const kFillers = [' ', ' ', '，', '、', '！', ' | ', '-', '：', '2025', '😀', '🎉']

function hanWord(random: Random): string {
  let word = ''
  for (let n = intBetween(random, 2, 4); n > 0; n--) word += pick(random, [...kHan])
  return word
}

function asciiWord(random: Random): string {
  let word = ''
  for (let n = intBetween(random, 3, 8); n > 0; n--) word += pick(random, [...kLetters])
  return random() < 0.3 ? word[0].toUpperCase() + word.slice(1) : word
}

function customKeyword(random: Random): string {
  const roll = random()
  if (roll < 0.4) return hanWord(random)
  if (roll < 0.75) return asciiWord(random)
  if (roll < 0.9) return `${asciiWord(random)} ${asciiWord(random)}`
  return asciiWord(random) + hanWord(random)
}

// Custom logos listed before the built-in ones, as the library lists them.
export function customLogos(random: Random, count: number, keywordsEach: number): ProductLogoRecord[] {
  return Array.from({ length: count }, (_, i) => ({
    id: `logo_custom_${i}`,
    name: `自定义${i}`,
    keywords: Array.from({ length: keywordsEach }, () => customKeyword(random)),
    localAssetPath: `/data/logos/logo_custom_${i}.png`,
    isBuiltin: false,
    createdAt: 1000 - i,
    updatedAt: 1000 - i,
  }))
}

// A text of about `length` characters mixing Chinese, ASCII words, punctuation and emoji, with a
// keyword of the library dropped in now and then so that some logos match.
export function cardText(random: Random, length: number, logos: readonly ProductLogoRecord[]): string {
  let text = ''
  while (text.length < length) {
    const roll = random()
    if (roll < 0.06) {
      const logo = pick(random, logos)
      if (logo.keywords.length > 0) text += ` ${pick(random, logo.keywords)} `
    } else if (roll < 0.5) text += hanWord(random)
    else if (roll < 0.8) text += asciiWord(random) + ' '
    else text += pick(random, kFillers)
  }
  return cutCodePoints(text, length)
}

// Pieces that make keywords and texts collide often: shared prefixes, ASCII next to letters,
// digits, CJK and emoji, letters whose lower case depends on context or grows (Σ, İ), blanks.
const kTrickyPieces = [
  '光', '影', '大师', '青柚', 'pix', 'Pix', 'PIX', 'a', 'ab', 'B', '1', '_', '-', "'", ' ', ' ', ' ',
  '\u3000', '😀', '🎉', 'Σ', 'ΟΔΟ', 'İ', 'é', 'ß', '，', 'ai', 'note', 'NOTE', '站', 'b站', 'go',
]

function trickyRun(random: Random, low: number, high: number): string {
  let text = ''
  for (let n = intBetween(random, low, high); n > 0; n--) text += pick(random, kTrickyPieces)
  return text
}

export interface GeneratedMatchingCase {
  name: string
  mainTitle: string
  subTitle: string
  extraPrompt: string
  excludedAutoLogoIds: string[]
  logos: ProductLogoRecord[]
}

// Small libraries over a small alphabet, where overlaps, ties and boundaries are the rule.
export function trickyMatchingCase(random: Random, name: string): GeneratedMatchingCase {
  const logos = Array.from({ length: intBetween(random, 8, 30) }, (_, i) => ({
    id: `logo_${i}`,
    name: `Logo ${i}`,
    keywords: Array.from({ length: intBetween(random, 1, 4) }, () => trickyRun(random, 1, 3)),
    localAssetPath: `/data/logos/logo_${i}.png`,
    isBuiltin: false,
    createdAt: 0,
    updatedAt: 0,
  }))
  return {
    name,
    mainTitle: trickyRun(random, 3, 20),
    subTitle: trickyRun(random, 0, 15),
    extraPrompt: trickyRun(random, 0, 60),
    excludedAutoLogoIds: logos.filter(() => random() < 0.15).map((logo) => logo.id),
    logos,
  }
}

// A library the size of a real one and card texts of about `length` characters.
export function largeMatchingCase(random: Random, name: string, length: number): GeneratedMatchingCase {
  const logos = [...customLogos(random, 120, 8), ...builtinLogos()]
  return {
    name,
    mainTitle: cardText(random, 30, logos),
    subTitle: cardText(random, 30, logos),
    extraPrompt: cardText(random, length - 60, logos),
    excludedAutoLogoIds: logos.filter(() => random() < 0.05).map((logo) => logo.id),
    logos,
  }
}
