import { expect, test, type Page } from '@playwright/test'
import { styleMismatches } from './support/computedStyle.ts'
import { kDesignTokens } from './support/designTokens.ts'
import { openStudioPage, setTheme, showFixture, type Theme } from './support/studioPage.ts'

// Resolves every token on the document root and compares it, in the browser's own notation, with
// the theme's value: colours through `color`, shadows through `box-shadow`.
async function tokenMismatches(page: Page, theme: Theme) {
  const tokens = kDesignTokens.map(([name, light, dark]) => ({ name, wanted: theme === 'light' ? light : dark }))
  return page.evaluate((tokens) => {
    const rootStyle = getComputedStyle(document.documentElement)
    const probe = document.createElement('div')
    document.body.append(probe)
    const probeStyle = getComputedStyle(probe)
    const resolve = (property: string, value: string) => {
      probe.style.setProperty(property, value)
      const resolved = probeStyle.getPropertyValue(property)
      probe.style.removeProperty(property)
      return resolved
    }
    const mismatches = []
    for (const { name, wanted } of tokens) {
      const property = wanted.includes('px') ? 'box-shadow' : 'color'
      const defined = rootStyle.getPropertyValue(name).trim()
      const actual = defined === '' ? '(undefined)' : resolve(property, `var(${name})`)
      const expected = resolve(property, wanted)
      if (actual !== expected) mismatches.push({ name, actual, expected: `${wanted} (${expected})` })
    }
    probe.remove()
    return mismatches
  }, tokens)
}

const kThemeStates: Array<{ attribute: Theme | null; values: Theme }> = [
  { attribute: 'light', values: 'light' },
  { attribute: 'dark', values: 'dark' },
  { attribute: null, values: 'light' },
]

for (const { attribute, values } of kThemeStates) {
  const label = attribute === null ? 'without a theme attribute' : `with data-theme="${attribute}"`

  test(`${label} every token takes its ${values} value`, async ({ page }) => {
    await openStudioPage(page)
    await setTheme(page, 'dark')
    await setTheme(page, attribute)
    expect(kDesignTokens).toHaveLength(74)
    expect(await tokenMismatches(page, values)).toEqual([])
  })

  test(`${label} the accent texts take their ${values} colours`, async ({ page }) => {
    await openStudioPage(page)
    await showFixture(
      page,
      '<span id="cyan" class="lc-cyan-text">cyan</span><span id="emerald" class="lc-emerald-text">emerald</span>' +
        '<span id="amber" class="lc-amber-text">amber</span>',
    )
    await setTheme(page, 'dark')
    await setTheme(page, attribute)
    const light = values === 'light'
    const found = [
      ...(await styleMismatches(page, '#cyan', { color: light ? '#0369a1' : '#00f0ff' })),
      ...(await styleMismatches(page, '#emerald', { color: light ? '#047857' : '#00f59b' })),
      // A dark red on paper, not an amber; yellow on navy.
      ...(await styleMismatches(page, '#amber', { color: light ? '#b91c1c' : '#ffe135' })),
    ]
    expect(found).toEqual([])
  })
}

test('a theme switch repaints what is already on the page at once', async ({ page }) => {
  await openStudioPage(page)
  await showFixture(page, '<div id="surface" class="pop-modal" style="width:80px;height:40px"></div>')
  const backgrounds = await page.evaluate(() => {
    const surface = document.getElementById('surface')!
    const read = () => [getComputedStyle(document.body).backgroundColor, getComputedStyle(surface).backgroundColor]
    document.documentElement.setAttribute('data-theme', 'light')
    const light = read()
    document.documentElement.setAttribute('data-theme', 'dark')
    return { light, dark: read() }
  })
  expect(backgrounds).toEqual({
    light: ['rgb(255, 247, 223)', 'rgb(255, 255, 255)'],
    dark: ['rgb(13, 15, 26)', 'rgb(23, 27, 45)'],
  })
})

// The page's selects as the drawers and cards draw them: the shared input class, and a select with
// its colours set inline. A list box (size 3) draws its options in the page, so the screenshot
// shows the rows a pop-up would.
const kSelects =
  '<select id="plain" class="pop-input" style="width:160px"><option>全部画布工程</option><option>工程 A</option></select>' +
  '<select id="inline" style="width:160px;background:var(--bg-input);color:var(--text-secondary)">' +
  '<option>分组：默认</option></select>' +
  '<select id="rows" class="pop-input" size="3" style="width:160px"><option>全部画布工程</option>' +
  '<option>工程 A</option><option>工程 B</option></select>'

for (const theme of ['light', 'dark'] as const) {
  test(`in the ${theme} theme selects and their option rows use the theme's surface and ink`, async ({ page }, testInfo) => {
    await openStudioPage(page)
    await setTheme(page, theme)
    await showFixture(page, kSelects)
    const light = theme === 'light'
    const surface = light ? '#ffffff' : '#171b2d'
    const ink = light ? '#111111' : '#f8fafc'
    const found = []
    for (const id of ['plain', 'inline', 'rows']) {
      found.push(...(await styleMismatches(page, `#${id}`, { 'color-scheme': theme })))
      found.push(...(await styleMismatches(page, `#${id} option`, { 'background-color': surface, color: ink })))
    }
    expect(found).toEqual([])
    // Kept beside the run's other output for a look at the contrast.
    const shot = testInfo.outputPath(`selects-${theme}.png`)
    await page.screenshot({ path: shot, clip: { x: 0, y: 0, width: 560, height: 110 } })
    await testInfo.attach(`selects-${theme}`, { path: shot, contentType: 'image/png' })
  })
}
