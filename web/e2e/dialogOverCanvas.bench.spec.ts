import { writeFileSync } from 'node:fs'
import { expect, test, type Page } from '@playwright/test'
import { harnessProject } from './harness/harnessProjects.ts'
import { desktopBootstrap, installFakeDesktopShell } from './support/fakeDesktopShell.ts'

// Frame times while the settings dialog opens and closes over a canvas of 300 cards (60 generator
// cards with 4 result cards each, the first 30 result cards still running and shimmering), all in
// view, in software-rendered headless Chromium with the frame-rate limit off. Cycles with and
// without the backdrop blur alternate in one page, so both run under the same load; beside them,
// the same canvas with its animations paused, and an empty canvas.
// Run with `npm run bench:browser -- dialogOverCanvas`.

test.use({
  launchOptions: {
    executablePath: process.env.LUMACREST_CHROMIUM ?? '/usr/bin/chromium',
    args: ['--disable-gpu-vsync', '--disable-frame-rate-limit'],
  },
})
test.setTimeout(240_000)

const kCycles = 6
const kPhaseMs = 700

interface Setting {
  name: string
  cards: boolean
  // Styles added to the page for the whole measurement.
  style?: string
}

const kSettings: Setting[] = [
  { name: '300 cards, 30 of them running', cards: true },
  {
    name: '300 cards, their animations paused',
    cards: true,
    style: '.react-flow * { animation-play-state: paused !important; }',
  },
  { name: 'an empty canvas', cards: false },
]

const kNoBlur = '[role="dialog"] { backdrop-filter: none !important; }'

async function openCanvas(page: Page, setting: Setting): Promise<void> {
  const snapshot = harnessProject({
    projectId: 'proj_desktop',
    generators: setting.cards ? 60 : 0,
    resultsPerGenerator: 4,
    running: 30,
    columns: 5,
    viewport: { x: 10, y: 10, zoom: 0.09 },
  })
  await page.setViewportSize({ width: 1280, height: 800 })
  await installFakeDesktopShell(page, { bootstrap: desktopBootstrap({ activeProject: snapshot }) })
  await page.goto('/')
  await expect(page.getByRole('banner')).toBeVisible()
  await expect(page.locator('.react-flow__node')).toHaveCount(setting.cards ? 300 : 0)
  if (setting.style) await page.addStyleTag({ content: setting.style })
  // The blur is switched off and on between cycles, so both are measured under the same load.
  await page.evaluate((rule) => {
    const style = document.createElement('style')
    style.id = 'bench-no-blur'
    style.textContent = rule
    document.head.append(style)
  }, kNoBlur)
  await page.waitForTimeout(1000)
}

async function useBlur(page: Page, blur: boolean): Promise<void> {
  await page.evaluate((blur) => {
    ;(document.getElementById('bench-no-blur') as HTMLStyleElement).disabled = blur
  }, blur)
}

interface Cycle {
  openLatency: number
  openFrames: number[]
  closeFrames: number[]
}

// One open-and-close cycle measured in the page: the time from the click to the first frame drawn
// with the dialog, and every frame interval during each phase.
async function measureCycle(page: Page, phaseMs: number): Promise<Cycle> {
  return page.evaluate(async (phaseMs) => {
    const frames = (ms: number) =>
      new Promise<number[]>((resolve) => {
        const intervals: number[] = []
        let last = performance.now()
        const end = last + ms
        const tick = (now: number) => {
          intervals.push(now - last)
          last = now
          if (now < end) requestAnimationFrame(tick)
          else resolve(intervals)
        }
        requestAnimationFrame(tick)
      })
    const settingsButton = document.querySelector<HTMLButtonElement>('button[aria-label="设置"]')!
    const clicked = performance.now()
    settingsButton.click()
    const openLatency = await new Promise<number>((resolve) => {
      const wait = () => {
        if (document.querySelector('[role="dialog"]')) requestAnimationFrame(() => resolve(performance.now() - clicked))
        else requestAnimationFrame(wait)
      }
      requestAnimationFrame(wait)
    })
    const openFrames = await frames(phaseMs)
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }))
    const closeFrames = await frames(phaseMs)
    return { openLatency, openFrames, closeFrames }
  }, phaseMs)
}

function percentile(values: number[], p: number): number {
  const sorted = [...values].sort((a, b) => a - b)
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))]
}

const round = (value: number) => Math.round(value * 10) / 10

function summary(cycles: Cycle[]) {
  const open = cycles.flatMap((cycle) => cycle.openFrames)
  const closed = cycles.flatMap((cycle) => cycle.closeFrames)
  const latency = cycles.map((cycle) => cycle.openLatency)
  return {
    openLatencyMedianMs: round(percentile(latency, 50)),
    openLatencyMaxMs: round(Math.max(...latency)),
    dialogFrameMedianMs: round(percentile(open, 50)),
    dialogFrameP95Ms: round(percentile(open, 95)),
    dialogFrameMaxMs: round(Math.max(...open)),
    afterCloseFrameMedianMs: round(percentile(closed, 50)),
    afterCloseFrameP95Ms: round(percentile(closed, 95)),
    frames: open.length + closed.length,
  }
}

for (const setting of kSettings) {
  test(`settings dialog opened and closed over ${setting.name}, with and without the backdrop blur`, async ({ page }) => {
    await openCanvas(page, setting)
    await measureCycle(page, 300)
    const cycles: Record<'blur' | 'noBlur', Cycle[]> = { blur: [], noBlur: [] }
    for (let i = 0; i < kCycles; i++) {
      for (const blur of [true, false]) {
        await useBlur(page, blur)
        cycles[blur ? 'blur' : 'noBlur'].push(await measureCycle(page, kPhaseMs))
      }
    }
    const rows = { setting: setting.name, blur: summary(cycles.blur), noBlur: summary(cycles.noBlur) }
    console.log(JSON.stringify(rows))
    writeFileSync(test.info().outputPath('frames.json'), JSON.stringify(rows, null, 2))
  })
}
