import { expect, test, type Page } from '@playwright/test'
import { styleMismatches, type ExpectedStyle } from './support/computedStyle.ts'
import { openStudioPage, setTheme, settle, showFixture } from './support/studioPage.ts'

type PointerState = 'hover' | 'press' | 'focus'

interface StateCase {
  name: string
  markup: string
  state: PointerState
  // the element inside the markup that takes the pointer, when it is not the markup's root
  part?: string
  style: ExpectedStyle
  dark?: ExpectedStyle
}

const still: ExpectedStyle = { transform: 'none' }

const kStateCases: StateCase[] = [
  {
    name: 'pop-btn rises on hover',
    markup: '<button class="pop-btn">pop-btn</button>',
    state: 'hover',
    style: { transform: 'translate(-1px, -1px)', 'box-shadow': 'var(--btn-shadow)' },
  },
  {
    name: 'pop-btn sinks while pressed',
    markup: '<button class="pop-btn">pop-btn</button>',
    state: 'press',
    style: { transform: 'translate(2px, 2px)', 'box-shadow': '1px 1px 0 var(--ink-border)' },
  },
  {
    name: 'a disabled pop-btn stays on hover',
    markup: '<button class="pop-btn" disabled>pop-btn</button>',
    state: 'hover',
    style: { ...still, 'box-shadow': 'var(--btn-shadow-sm)' },
  },
  {
    name: 'a disabled pop-btn stays while pressed',
    markup: '<button class="pop-btn" disabled>pop-btn</button>',
    state: 'press',
    style: { ...still, 'box-shadow': 'var(--btn-shadow-sm)' },
  },
  {
    name: 'pop-cta rises on hover',
    markup: '<button class="pop-cta">pop-cta</button>',
    state: 'hover',
    style: { transform: 'translate(-1px, -1px)', 'background-color': 'var(--pop-yellow-hover)' },
  },
  {
    name: 'pop-cta sinks while pressed',
    markup: '<button class="pop-cta">pop-cta</button>',
    state: 'press',
    style: { transform: 'translate(3px, 3px)', 'box-shadow': '1px 1px 0 #111111' },
  },
  {
    name: 'a disabled pop-cta stays on hover',
    markup: '<button class="pop-cta" disabled>pop-cta</button>',
    state: 'hover',
    style: { ...still, 'background-color': 'var(--pop-yellow)' },
  },
  {
    name: 'a disabled pop-cta stays while pressed',
    markup: '<button class="pop-cta" disabled>pop-cta</button>',
    state: 'press',
    style: { ...still, 'box-shadow': 'var(--cta-shadow)' },
  },
  {
    name: 'lc-subtle-btn rises on hover',
    markup: '<button class="lc-subtle-btn">subtle</button>',
    state: 'hover',
    style: {
      transform: 'translate(-0.5px, -0.5px)',
      'background-color': 'var(--surface-hover)',
      'border-top-color': 'var(--border-hover)',
    },
  },
  {
    name: 'lc-subtle-btn sinks while pressed',
    markup: '<button class="lc-subtle-btn">subtle</button>',
    state: 'press',
    style: { transform: 'translate(1.5px, 1.5px)', 'box-shadow': '0.5px 0.5px 0 var(--ink-border)' },
  },
  ...(['amber', 'cyan', 'emerald'] as const).flatMap((tone): StateCase[] => [
    {
      name: `a button with lc-${tone}-chip rises half a pixel on hover`,
      markup: `<button class="lc-${tone}-chip">chip</button>`,
      state: 'hover',
      style: {
        transform: 'translate(-0.5px, -0.5px)',
        'background-color': `var(--accent-${tone}${tone === 'amber' ? '-chip' : ''}-bg-hover)`,
      },
    },
    {
      name: `a link with lc-${tone}-chip rises half a pixel on hover`,
      markup: `<a class="lc-${tone}-chip" href="#chip">chip</a>`,
      state: 'hover',
      style: { transform: 'translate(-0.5px, -0.5px)' },
    },
    {
      name: `a plain element with lc-${tone}-chip does not react to hover`,
      markup: `<span class="lc-${tone}-chip" style="display:inline-block">chip</span>`,
      state: 'hover',
      style: { ...still, 'background-color': `var(--accent-${tone}${tone === 'amber' ? '-chip' : ''}-bg)` },
    },
  ]),
  {
    name: 'a button with lc-danger-box darkens on hover',
    markup: '<button class="lc-danger-box">danger</button>',
    state: 'hover',
    style: { 'background-color': 'var(--danger-bg-hover)' },
  },
  {
    name: 'pop-input with focus',
    markup: '<input class="pop-input" value="focus">',
    state: 'focus',
    style: {
      'border-top-width': '2px',
      'border-top-color': 'var(--ink-border)',
      'box-shadow': 'var(--focus-shadow)',
    },
    dark: { 'border-top-color': 'var(--pop-cyan)' },
  },
  {
    name: 'a canvas node while pressed',
    markup: '<div class="react-flow__node selectable" style="position:relative;padding:12px">node</div>',
    state: 'press',
    style: { cursor: 'grabbing' },
  },
  {
    name: 'a zoom control button on hover',
    markup:
      '<div class="react-flow__controls"><button class="react-flow__controls-button">' +
      '<svg viewBox="0 0 32 32"><path d="M4 14h24v4H4z"/></svg></button></div>',
    state: 'hover',
    part: 'button',
    style: { 'background-color': 'var(--pop-yellow)' },
  },
]

// Puts the pointer on the case's element (or focuses it), waits for the transitions to end and
// gives back what differs from the case's look.
async function mismatchesInState(page: Page, one: StateCase, theme: 'light' | 'dark') {
  const fixture = await showFixture(page, one.markup)
  const selector = `#${fixture} > :first-child${one.part ? ` ${one.part}` : ''}`
  const element = page.locator(selector)
  if (one.state === 'focus') await element.focus()
  else await element.hover({ force: true })
  if (one.state === 'press') await page.mouse.down()
  await settle(page, selector)
  const mismatches = await styleMismatches(page, selector, { ...one.style, ...(theme === 'dark' ? one.dark : {}) })
  if (one.state === 'press') await page.mouse.up()
  await page.mouse.move(0, 0)
  await page.locator(`#${fixture}`).evaluate((layer) => layer.remove())
  return mismatches.map((mismatch) => ({ case: one.name, ...mismatch }))
}

for (const theme of ['light', 'dark'] as const) {
  test(`hover, press and focus take their looks in the ${theme} theme`, async ({ page }) => {
    await openStudioPage(page)
    await setTheme(page, theme)
    const found = []
    for (const one of kStateCases) found.push(...(await mismatchesInState(page, one, theme)))
    expect(found).toEqual([])
  })
}

test('a zoom control button paints its icon in ink on hover and in the text colour otherwise', async ({ page }) => {
  await openStudioPage(page)
  const fixture = await showFixture(
    page,
    '<div class="react-flow__controls"><button class="react-flow__controls-button">' +
      '<svg viewBox="0 0 32 32"><path d="M4 14h24v4H4z"/></svg></button></div>',
  )
  const icon = `#${fixture} svg`
  await setTheme(page, 'dark')
  expect(await styleMismatches(page, icon, { fill: 'var(--text-primary)' })).toEqual([])
  await page.locator(`#${fixture} button`).hover()
  expect(await styleMismatches(page, icon, { fill: '#111111' })).toEqual([])
})

test('a disabled pop-btn keeps its place under the pointer', async ({ page }) => {
  await openStudioPage(page)
  const fixture = await showFixture(page, '<button class="pop-btn" disabled style="padding:8px 12px">保存</button>')
  const button = page.locator(`#${fixture} button`)
  const before = await button.boundingBox()
  await button.hover({ force: true })
  await page.mouse.down()
  await settle(page, `#${fixture} button`)
  expect(await button.boundingBox()).toEqual(before)
  await page.mouse.up()
})

test('scroll bars are 7 px wide and high', async ({ page }) => {
  await openStudioPage(page)
  const fixture = await showFixture(
    page,
    '<div class="list" style="width:200px;height:100px;overflow:scroll"><div style="width:600px;height:600px"></div></div>',
  )
  const bars = await page.locator(`#${fixture} .list`).evaluate((list: HTMLElement) => ({
    width: list.offsetWidth - list.clientWidth,
    height: list.offsetHeight - list.clientHeight,
  }))
  expect(bars).toEqual({ width: 7, height: 7 })
})
