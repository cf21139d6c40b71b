import { describe, expect, it } from 'vitest'
import type { CatalogModel } from './modelCatalog'
import { DEFAULT_MODEL_ID, lookupModel } from './modelCatalog'
import { cardPrice, creditPrice, formatNumber, formatYuan, modelCreditPrice, modelOptionPrice } from './price'

const kKling = 'kling-4-0/image' // 0.8 credits per reference image, none free, "2K" 16, "4K" 24, at most 9
const kFluxPro = 'flux-2/pro-image-to-image' // at most 8 reference images

function model(overrides: Partial<CatalogModel>): CatalogModel {
  return {
    model_id: 'test/model',
    vendor: 'Test',
    name: 'Test',
    tier_badge: '',
    chinese_typography_warning: false,
    extra_credit_per_ref_image: 0,
    free_ref_images: 0,
    max_ref_images: 16,
    resolutions: [{ resolution: '2K', credits: 10 }],
    ...overrides,
  }
}

const kNoLogos = { activeAutoLogoCount: 0, selectedLogoCount: 0, customLogoCount: 0 }

describe('card price', () => {
  it.each([
    {
      what: 'default model, persona workflow with a persona, three ratios',
      input: { modelId: DEFAULT_MODEL_ID, resolution: '2K', personaRequired: true, personaImagePath: '/p/me.png', ...kNoLogos, aspectRatioCount: 3 },
      refCount: 2, perImage: 10, total: 30, perImageYuan: '¥0.36', totalYuan: '¥1.08',
    },
    {
      what: 'surcharged model with a persona and two active logos',
      input: { modelId: kKling, resolution: '2K', personaRequired: true, personaImagePath: '/p/me.png', ...kNoLogos, activeAutoLogoCount: 2, aspectRatioCount: 1 },
      refCount: 4, perImage: 19.2, total: 19.2, perImageYuan: '¥0.69', totalYuan: '¥0.69',
    },
    {
      what: 'surcharged model without persona or logos, two ratios',
      input: { modelId: kKling, resolution: '2K', personaRequired: true, personaImagePath: null, ...kNoLogos, aspectRatioCount: 2 },
      refCount: 1, perImage: 16.8, total: 33.6, perImageYuan: '¥0.60', totalYuan: '¥1.21',
    },
    {
      what: 'a persona photo on a workflow that takes none is not counted',
      input: { modelId: kKling, resolution: '2K', personaRequired: false, personaImagePath: '/p/me.png', ...kNoLogos, aspectRatioCount: 1 },
      refCount: 1, perImage: 16.8, total: 16.8, perImageYuan: '¥0.60', totalYuan: '¥0.60',
    },
    {
      what: 'a blank persona path is no persona',
      input: { modelId: kKling, resolution: '2K', personaRequired: true, personaImagePath: ' \u3000', ...kNoLogos, aspectRatioCount: 1 },
      refCount: 1, perImage: 16.8, total: 16.8, perImageYuan: '¥0.60', totalYuan: '¥0.60',
    },
    {
      what: 'auto, hand-picked and custom logos all count',
      input: { modelId: kKling, resolution: '4K', personaRequired: false, personaImagePath: null, activeAutoLogoCount: 1, selectedLogoCount: 2, customLogoCount: 3, aspectRatioCount: 4 },
      refCount: 7, perImage: 29.6, total: 118.4, perImageYuan: '¥1.07', totalYuan: '¥4.26',
    },
    {
      what: 'logos beyond the model\'s reference limit are not counted',
      input: { modelId: kFluxPro, resolution: '2K', personaRequired: true, personaImagePath: '/p/me.png', ...kNoLogos, activeAutoLogoCount: 10, aspectRatioCount: 1 },
      refCount: 8, perImage: 7, total: 7, perImageYuan: '¥0.25', totalYuan: '¥0.25',
    },
    {
      what: 'a resolution the model lacks is priced at its pick',
      input: { modelId: kKling, resolution: '1K', personaRequired: false, personaImagePath: null, ...kNoLogos, aspectRatioCount: 1 },
      refCount: 1, perImage: 16.8, total: 16.8, perImageYuan: '¥0.60', totalYuan: '¥0.60',
    },
    {
      what: 'an unknown model prices as the default one',
      input: { modelId: 'no/such-model', resolution: '4K', personaRequired: false, personaImagePath: null, ...kNoLogos, aspectRatioCount: 2 },
      refCount: 1, perImage: 16, total: 32, perImageYuan: '¥0.58', totalYuan: '¥1.15',
    },
  ])('$what', ({ input, refCount, perImage, total, perImageYuan, totalYuan }) => {
    const price = cardPrice(input)
    expect(price).toEqual({ refCount, perImage, total })
    expect([formatYuan(price.perImage), formatYuan(price.total)]).toEqual([perImageYuan, totalYuan])
  })

  it('prices every model of the list at its own pick with the same number of reference images', () => {
    expect(modelOptionPrice(lookupModel(kKling), '1K', 4)).toEqual({ resolution: '2K', credits: 19.2 })
    expect(modelOptionPrice(lookupModel(DEFAULT_MODEL_ID), '1K', 4)).toEqual({ resolution: '1K', credits: 6 })
  })
})

describe('credit price', () => {
  it.each([
    { what: 'empty id', id: '', resolution: '2K', n: 1, credits: 10 },
    { what: 'absent id', id: undefined, resolution: '1K', n: 1, credits: 6 },
    { what: 'id with blanks around it', id: `  ${kKling} `, resolution: '2K', n: 1, credits: 16.8 },
    { what: 'unknown id', id: 'unknown', resolution: '4K', n: 3, credits: 16 },
    { what: 'surcharge per reference image', id: kKling, resolution: '4K', n: 3, credits: 26.4 },
    { what: 'no reference images', id: kKling, resolution: '2K', n: 0, credits: 16 },
  ])('$what', ({ id, resolution, n, credits }) => {
    expect(creditPrice(id, resolution, n)).toBe(credits)
  })

  it.each([
    { what: 'takes the "2K" entry when the resolution is missing', m: model({ resolutions: [{ resolution: '1K', credits: 3 }, { resolution: '2K', credits: 5 }] }), credits: 5 },
    { what: 'takes the first entry when "2K" is missing too', m: model({ resolutions: [{ resolution: '1K', credits: 3 }, { resolution: '4K', credits: 9 }] }), credits: 3 },
    { what: 'takes 10 credits when the model lists no resolution', m: model({ resolutions: [] }), credits: 10 },
    { what: 'free reference images cost nothing', m: model({ free_ref_images: 2, extra_credit_per_ref_image: 1.5 }), credits: 11.5 },
    { what: 'an exact half rounds up', m: model({ resolutions: [{ resolution: '2K', credits: 1 }], extra_credit_per_ref_image: 0.0025 }), n: 2, credits: 1.01 },
    { what: 'below the half rounds down', m: model({ resolutions: [{ resolution: '2K', credits: 1 }], extra_credit_per_ref_image: 0.0024 }), n: 2, credits: 1 },
  ])('$what', ({ m, n = 3, credits }) => {
    expect(modelCreditPrice(m, '8K', n)).toBe(credits)
  })
})

describe('number and yuan texts', () => {
  it.each([
    [10, '10'],
    [6.3, '6.3'],
    [6.30, '6.3'],
    [3.24, '3.24'],
    [18.900000000000002, '18.9'],
    [1.005, '1.01'],
    [2.675, '2.68'],
    [1.004999, '1'],
    [0.1 + 0.2, '0.3'],
    [0, '0'],
    [1e21, '1000000000000000000000'],
    [1e-7, '0'],
  ])('number text of %s is %s', (x, text) => {
    expect(formatNumber(x)).toBe(text)
  })

  it.each([
    [10, '¥0.36'],
    [30, '¥1.08'],
    [19.2, '¥0.69'],
    [33.6, '¥1.21'],
    [1.25, '¥0.05'], // 0.045 exactly: the half goes up
    [12.5, '¥0.45'],
    [0, '¥0.00'],
    [1000, '¥36.00'],
  ])('yuan text of %s credits is %s', (credits, text) => {
    expect(formatYuan(credits)).toBe(text)
  })
})
