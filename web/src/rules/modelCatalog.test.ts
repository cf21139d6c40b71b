import { describe, expect, it } from 'vitest'
import { DEFAULT_MODEL_ID, MODEL_CATALOG, lookupModel, pickResolution, type CatalogModel } from './modelCatalog'

function offering(...resolutions: string[]): CatalogModel {
  return { ...MODEL_CATALOG[0], resolutions: resolutions.map((resolution) => ({ resolution, credits: 1 })) }
}

describe('model catalog', () => {
  it('starts with the default model', () => {
    expect(MODEL_CATALOG[0].model_id).toBe(DEFAULT_MODEL_ID)
    expect(MODEL_CATALOG.length).toBeGreaterThan(1)
  })

  it.each([
    { what: 'a listed id', id: 'kling-4-0/image', found: 'kling-4-0/image' },
    { what: 'a listed id with blanks around it', id: ' nano-banana-pro\t', found: 'nano-banana-pro' },
    { what: 'an empty id', id: '', found: DEFAULT_MODEL_ID },
    { what: 'a blank id', id: ' \u3000', found: DEFAULT_MODEL_ID },
    { what: 'no id', id: undefined, found: DEFAULT_MODEL_ID },
    { what: 'a null id', id: null, found: DEFAULT_MODEL_ID },
    { what: 'an unknown id', id: 'gpt-image-9', found: MODEL_CATALOG[0].model_id },
    { what: 'an id differing in case', id: 'KLING-4-0/IMAGE', found: MODEL_CATALOG[0].model_id },
  ])('looks up $what', ({ id, found }) => {
    expect(lookupModel(id).model_id).toBe(found)
  })

  it.each([
    { offered: ['1K', '2K'], wanted: '4K', picked: '2K' },
    { offered: ['2K', '4K'], wanted: '1K', picked: '2K' },
    { offered: ['1K'], wanted: '4K', picked: '1K' },
    { offered: ['1K'], wanted: '2K', picked: '1K' },
    { offered: ['4K', '1K'], wanted: '2K', picked: '4K' },
    { offered: ['1K', '2K', '4K'], wanted: '4K', picked: '4K' },
    { offered: ['1K', '2K'], wanted: null, picked: '2K' },
    { offered: [], wanted: '4K', picked: '2K' },
  ])('picks $picked of $offered for $wanted', ({ offered, wanted, picked }) => {
    expect(pickResolution(offering(...offered), wanted)).toBe(picked)
  })

  it('gives the model without "1K" its "2K"', () => {
    expect(pickResolution(lookupModel('kling-4-0/image'), '1K')).toBe('2K')
  })
})
