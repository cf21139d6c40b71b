import { readFileSync } from 'node:fs'
import path from 'node:path'
import { expect, test } from '@playwright/test'
import { styleMismatches } from './support/computedStyle.ts'
import { openStudioPage } from './support/studioPage.ts'

// The policy the studio's shell sends with the page, read from the shell's own source.
function shellContentSecurityPolicy(): string {
  const header = readFileSync(path.join(import.meta.dirname, '../../src/shell/host_configuration.h'), 'utf8')
  const declaration = /kContentSecurityPolicy\s*=\s*((?:"(?:[^"\\]|\\.)*"\s*)+);/.exec(header)
  if (!declaration) throw new Error('host_configuration.h declares no kContentSecurityPolicy')
  return [...declaration[1].matchAll(/"((?:[^"\\]|\\.)*)"/g)].map((literal) => literal[1]).join('')
}

test('the page starts in the preview without an error, under the shell\'s policy', async ({ page }) => {
  const response = await page.request.get('/')
  expect(response.headers()['content-security-policy']).toBe(shellContentSecurityPolicy())
  const problems = await openStudioPage(page)
  await expect(page.locator('#root > *').first()).toBeVisible()
  expect(problems).toEqual({ consoleErrors: [], pageErrors: [] })
})

test('the served document is the studio\'s, with no inline script or style element', async ({ page }) => {
  const html = await (await page.request.get('/')).text()
  expect(html).toMatch(/<html lang="zh-CN" data-theme="light">/)
  expect(html).toMatch(/<title>Lumacrest<\/title>/)
  expect(html).toMatch(/<div id="root"><\/div>/)
  expect(html).not.toMatch(/<style[\s>]/i)
  for (const script of html.match(/<script\b[^>]*>/gi) ?? []) {
    expect(script).toMatch(/\btype="module"/)
    expect(script).toMatch(/\bsrc="[^"]+"/)
  }
})

test('an inline script is refused', async ({ page }) => {
  await openStudioPage(page)
  const outcome = await page.evaluate(async () => {
    const refused = new Promise<string>((resolve) =>
      document.addEventListener('securitypolicyviolation', (event) => resolve(event.effectiveDirective), {
        once: true,
      }),
    )
    const script = document.createElement('script')
    script.textContent = 'window.__inlineScriptRan = true'
    document.head.append(script)
    return { directive: await refused, ran: '__inlineScriptRan' in window }
  })
  expect(outcome).toEqual({ directive: 'script-src-elem', ran: false })
})

test('the base rules hold for the document and every element', async ({ page }) => {
  await openStudioPage(page)
  const viewport = page.viewportSize()!
  const fill = { width: `${viewport.width}px`, height: `${viewport.height}px` }
  const shared = {
    'overflow-x': 'hidden',
    'overflow-y': 'hidden',
    'background-color': 'var(--bg-canvas)',
    color: 'var(--text-primary)',
    'font-family':
      '"PingFang SC", "Hiragino Sans GB", "Microsoft YaHei", -apple-system, BlinkMacSystemFont, system-ui, sans-serif',
    'line-height': '24px',
    '-webkit-font-smoothing': 'antialiased',
    'margin-top': '0px',
    'padding-left': '0px',
  }
  for (const selector of ['html', 'body', '#root']) {
    const rect = await page.locator(selector).evaluate((element) => {
      const box = element.getBoundingClientRect()
      return { width: `${box.width}px`, height: `${box.height}px` }
    })
    expect(rect, selector).toEqual(fill)
  }
  // The html element has no parent to hold a probe; body and #root have the same rule.
  const found = [...(await styleMismatches(page, 'body', shared)), ...(await styleMismatches(page, '#root', shared))]
  const html = await page.evaluate(() => {
    const style = getComputedStyle(document.documentElement)
    return [style.overflowX, style.overflowY, style.backgroundColor, style.lineHeight]
  })
  expect(html).toEqual(['hidden', 'hidden', 'rgb(255, 247, 223)', '24px'])
  const elements = await page.evaluate(() => {
    const samples = ['div', 'p', 'h1', 'ul', 'button', 'input', 'dialog'].map((tag) => document.createElement(tag))
    document.getElementById('root')!.append(...samples)
    return samples.map((element) => {
      const style = getComputedStyle(element)
      return [element.tagName, style.boxSizing, style.marginTop, style.paddingLeft, style.borderTopStyle, style.borderTopWidth]
    })
  })
  for (const [tag, ...values] of elements) expect(values, tag).toEqual(['border-box', '0px', '0px', 'solid', '0px'])
  expect(found).toEqual([])
})

test('the page never scrolls as a whole, even with content larger than the window', async ({ page }) => {
  await openStudioPage(page)
  await page.evaluate(() => {
    const huge = document.createElement('div')
    huge.style.cssText = 'width:6000px;height:6000px;flex:none'
    huge.textContent = '超出窗口的内容'
    document.getElementById('root')!.append(huge)
  })
  await page.mouse.move(200, 200)
  await page.mouse.wheel(300, 2000)
  await page.keyboard.press('End')
  const scroll = await page.evaluate(() => {
    window.scrollTo(500, 3000)
    window.scrollBy(0, 400)
    const root = document.scrollingElement!
    return {
      widths: [root.scrollWidth, root.clientWidth, document.body.scrollWidth, document.body.clientWidth],
      heights: [root.scrollHeight, root.clientHeight, document.body.scrollHeight, document.body.clientHeight],
      offsets: [window.scrollX, window.scrollY, root.scrollLeft, root.scrollTop],
    }
  })
  const viewport = page.viewportSize()!
  expect(scroll).toEqual({
    widths: Array(4).fill(viewport.width),
    heights: Array(4).fill(viewport.height),
    offsets: [0, 0, 0, 0],
  })
})
