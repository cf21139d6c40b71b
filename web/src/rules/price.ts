// What one image of a card costs in service credits, and roughly in yuan. Prices are rounded to two
// decimals, an exact half rounding up. The arithmetic is decimal: 1 + 2 × 0.0025 is 1.005 and
// rounds to 1.01, where binary arithmetic lands just below the half and rounds down.
import { decimalOf, plus, rounded, times, toNumber, toText } from './decimal'
import { isBlank } from './unicodeWhitespace'
import { lookupModel, pickResolution, type CatalogModel } from './modelCatalog'

export const YUAN_PER_CREDIT = 0.036

// The price of an image when a model lists no resolution at all.
export const FALLBACK_IMAGE_CREDITS = 10

function baseCredits(model: CatalogModel, resolution: string): number {
  const entries = model.resolutions
  const entry =
    entries.find((e) => e.resolution === resolution) ?? entries.find((e) => e.resolution === '2K') ?? entries[0]
  return entry?.credits ?? FALLBACK_IMAGE_CREDITS
}

// a × b rounded to two decimals.
function centsOfProduct(a: number, b: number): number {
  if (!Number.isFinite(a) || !Number.isFinite(b)) return a * b
  return toNumber(rounded(times(decimalOf(a), decimalOf(b)), 2))
}

// Credits per image of the model at the resolution with `refCount` reference images; images above
// the model's free ones cost its surcharge each.
export function creditPrice(modelId: string | null | undefined, resolution: string, refCount: number): number {
  return modelCreditPrice(lookupModel(modelId), resolution, refCount)
}

export function modelCreditPrice(model: CatalogModel, resolution: string, refCount: number): number {
  const base = baseCredits(model, resolution)
  const extra = Math.max(0, refCount - model.free_ref_images)
  const surcharge = model.extra_credit_per_ref_image
  if (![base, extra, surcharge].every(Number.isFinite)) return base + extra * surcharge
  const price = plus(decimalOf(base), times(decimalOf(extra), decimalOf(surcharge)))
  return toNumber(rounded(price, 2))
}

export interface CardPriceInput {
  modelId: string | null | undefined
  // The card's resolution; the model's own pick of it is priced.
  resolution: string | null | undefined
  personaRequired: boolean
  personaImagePath: string | null | undefined
  activeAutoLogoCount: number
  // Logos picked by hand that are not also active automatic matches.
  selectedLogoCount: number
  customLogoCount: number
  aspectRatioCount: number
}

export interface CardPrice {
  // Reference images sent with each image: the cover, the persona, and the logos the model has room for.
  refCount: number
  perImage: number
  total: number
}

export function cardPrice(input: CardPriceInput): CardPrice {
  const model = lookupModel(input.modelId)
  const withPersona = input.personaRequired && !isBlank(input.personaImagePath ?? '')
  const refs = withPersona ? 2 : 1
  const room = Math.max(0, model.max_ref_images - refs)
  const logos = input.activeAutoLogoCount + input.selectedLogoCount + input.customLogoCount
  const refCount = refs + Math.min(room, logos)
  const perImage = modelCreditPrice(model, pickResolution(model, input.resolution), refCount)
  return { refCount, perImage, total: centsOfProduct(perImage, input.aspectRatioCount) }
}

// An entry of the card's model list: each model at its own pick of the card's resolution, with the
// card's count of reference images.
export function modelOptionPrice(
  model: CatalogModel,
  cardResolution: string | null | undefined,
  refCount: number,
): { resolution: string; credits: number } {
  const resolution = pickResolution(model, cardResolution)
  return { resolution, credits: modelCreditPrice(model, resolution, refCount) }
}

// Two decimals at most, without trailing zeros: 10, 16.8, 3.24.
export function formatNumber(x: number): string {
  return Number.isFinite(x) ? toText(decimalOf(x), 2, false) : String(x)
}

// "¥" and the credits' yuan value with exactly two decimals: ¥0.36 for 10 credits.
export function formatYuan(credits: number): string {
  if (!Number.isFinite(credits)) return '¥' + String(credits * YUAN_PER_CREDIT)
  return '¥' + toText(times(decimalOf(credits), decimalOf(YUAN_PER_CREDIT)), 2, true)
}
