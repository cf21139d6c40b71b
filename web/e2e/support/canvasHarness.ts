import { readFile } from 'node:fs/promises'
import path from 'node:path'
import type { Page } from '@playwright/test'
import '../harness/harnessApi.ts'
import { CANVAS_HARNESS_BASE, CANVAS_HARNESS_DIST, CANVAS_HARNESS_PROFILING_DIST } from '../harness/harnessPaths.ts'

const kContentTypes: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
}

export interface HarnessOptions {
  // The studio's own cards, or plain cards of fixed sizes.
  cards?: 'studio' | 'stand-in'
  surface?: 'studio' | 'bare'
  // Whether the canvas draws every card, or only those inside the view as the page does.
  allCards?: boolean
  // Counts the commits of every card (on React's profiling build, which is slower).
  countRenders?: boolean
}

// Serves the harness build under the preview server's own origin (so /builtin/… and the page's
// policy are those of the preview build) and opens it once the studio has started.
export async function openCanvasHarness(page: Page, options: HarnessOptions = {}): Promise<void> {
  const policy = (await page.request.get('/')).headers()['content-security-policy']
  const dist = options.countRenders ? CANVAS_HARNESS_PROFILING_DIST : CANVAS_HARNESS_DIST
  await page.route(`**${CANVAS_HARNESS_BASE}**`, async (route) => {
    const { pathname } = new URL(route.request().url())
    const relative = pathname.slice(CANVAS_HARNESS_BASE.length) || 'index.html'
    const file = path.join(dist, path.normalize(relative))
    if (!file.startsWith(dist + path.sep)) return route.fulfill({ status: 404 })
    const body = await readFile(file).catch(() => null)
    if (!body) return route.fulfill({ status: 404 })
    const headers: Record<string, string> = { 'content-type': kContentTypes[path.extname(file)] ?? 'application/octet-stream' }
    if (policy) headers['content-security-policy'] = policy
    return route.fulfill({ status: 200, headers, body })
  })
  const query = new URLSearchParams()
  if (options.cards === 'stand-in') query.set('cards', 'stand-in')
  if (options.surface === 'bare') query.set('surface', 'bare')
  if (options.allCards) query.set('allCards', '1')
  if (options.countRenders) query.set('countRenders', '1')
  await page.goto(`${CANVAS_HARNESS_BASE}index.html?${query}`)
  await page.waitForFunction(() => window.canvasHarness !== undefined)
  await page.evaluate(() => window.canvasHarness.started)
}
