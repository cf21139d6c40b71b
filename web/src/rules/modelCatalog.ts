// The image models a card can pick, read from the same built-in catalog file the backend compiles
// in, so both sides list the same entries in the same order. The first entry is the default model.
import catalogFile from '../../../resources/builtin/models.json'
import { trimUnicodeWhitespace } from './unicodeWhitespace'

export interface ModelResolution {
  resolution: string
  credits: number
}

export interface CatalogModel {
  model_id: string
  vendor: string
  name: string
  tier_badge: string
  chinese_typography_warning: boolean
  extra_credit_per_ref_image: number
  free_ref_images: number
  max_ref_images: number
  resolutions: readonly ModelResolution[]
}

export const MODEL_CATALOG: readonly CatalogModel[] = catalogFile

export const DEFAULT_MODEL_ID = 'gpt-image-2-6/sunburst-image-to-image'

export const FALLBACK_RESOLUTION = '2K'

// The entry of the id (trimmed; empty or absent means the default model), else the first entry.
export function lookupModel(id?: string | null): CatalogModel {
  const wanted = trimUnicodeWhitespace(id ?? '') || DEFAULT_MODEL_ID
  return MODEL_CATALOG.find((model) => model.model_id === wanted) ?? MODEL_CATALOG[0]
}

// The wanted resolution when the model offers it, else "2K" when offered, else the model's first.
export function pickResolution(model: CatalogModel, wanted?: string | null): string {
  const offered = model.resolutions.map((entry) => entry.resolution)
  if (wanted != null && offered.includes(wanted)) return wanted
  if (offered.includes(FALLBACK_RESOLUTION)) return FALLBACK_RESOLUTION
  return offered[0] ?? FALLBACK_RESOLUTION
}
