import type { ConsoleMessage, Page } from '@playwright/test'

export type Theme = 'light' | 'dark'

export interface PageProblems {
  consoleErrors: string[]
  pageErrors: string[]
}

// Opens the page and collects what it complains about from the first request on: console errors
// (refused resources and policy violations among them) and uncaught exceptions.
export async function openStudioPage(page: Page): Promise<PageProblems> {
  const problems: PageProblems = { consoleErrors: [], pageErrors: [] }
  page.on('console', (message: ConsoleMessage) => {
    if (message.type() === 'error') problems.consoleErrors.push(message.text())
  })
  page.on('pageerror', (error) => problems.pageErrors.push(String(error)))
  await page.goto('/')
  // The start-up has settled (its fetches answered, the theme written) once the network is quiet.
  await page.waitForLoadState('networkidle')
  return problems
}

// Sets the theme attribute of the html element; null removes it.
export async function setTheme(page: Page, theme: Theme | null): Promise<void> {
  await page.evaluate((value) => {
    if (value === null) document.documentElement.removeAttribute('data-theme')
    else document.documentElement.setAttribute('data-theme', value)
  }, theme)
}

// Puts markup into a layer above everything the page draws, so the pointer reaches it, and gives
// back its id. The page itself carries no sample elements; the suites make their own. Chromium
// reports a border width snapped to whole pixels; under a zoom of 2 it reports 2.5 px as 2.5 px.
export async function showFixture(page: Page, markup: string, zoom = 1): Promise<string> {
  return page.evaluate(({ html, zoom }) => {
    const id = `fixture-${Math.random().toString(36).slice(2)}`
    const layer = document.createElement('div')
    layer.id = id
    layer.style.cssText =
      'position:fixed;inset:0;z-index:2147483647;display:flex;flex-wrap:wrap;align-content:flex-start;' +
      'gap:18px;padding:20px;overflow:auto'
    layer.style.zoom = String(zoom)
    layer.className = 'pop-canvas-bg'
    layer.innerHTML = html
    document.body.append(layer)
    return id
  }, { html: markup, zoom })
}

// Waits until the transitions running on the element have ended.
export async function settle(page: Page, selector: string): Promise<void> {
  await page.locator(selector).evaluate(async (element) => {
    const transitions = element.getAnimations().filter((animation) => animation instanceof CSSTransition)
    await Promise.all(transitions.map((animation) => animation.finished.catch(() => undefined)))
  })
}
