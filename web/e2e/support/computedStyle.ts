import type { Page } from '@playwright/test'

// Expected values are written as CSS (var(--token), #111111, rotate(-2deg)) and turned into
// computed values by the browser itself, on a probe beside the element, so that a token resolves
// in the same theme and a colour or transform is compared in the browser's own notation.
export type ExpectedStyle = Record<string, string>

export interface StyleMismatch {
  selector: string
  property: string
  actual: string
  expected: string
}

export async function styleMismatches(
  page: Page,
  selector: string,
  expected: ExpectedStyle,
  pseudo?: '::before' | '::after',
): Promise<StyleMismatch[]> {
  return page.evaluate(
    ({ selector, expected, pseudo }) => {
      const element = document.querySelector(selector)
      if (!element) return [{ selector, property: '(element)', actual: 'missing', expected: 'present' }]
      const probe = document.createElement('div')
      element.parentElement!.append(probe)
      const actualStyle = getComputedStyle(element, pseudo ?? null)
      const probeStyle = getComputedStyle(probe)
      // Background lists are cut to the number of image layers: give the probe the same layers.
      probe.style.backgroundImage = actualStyle.backgroundImage
      const mismatches = []
      for (const [property, value] of Object.entries(expected)) {
        probe.style.setProperty(property, value)
        const wanted = probeStyle.getPropertyValue(property)
        probe.style.removeProperty(property)
        const actual = actualStyle.getPropertyValue(property)
        if (actual !== wanted) mismatches.push({ selector, property, actual, expected: `${value} (${wanted})` })
      }
      probe.remove()
      return mismatches
    },
    { selector, expected, pseudo },
  )
}
