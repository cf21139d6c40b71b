import { writeFile } from 'node:fs/promises'
import { expect, test, type Page } from '@playwright/test'
import type { HarnessProjectSpec } from './harness/harnessProjects.ts'
import { openCanvasHarness, type HarnessOptions } from './support/canvasHarness.ts'

// Speed of the canvas in Chromium (software rendering, frames not held to 60 Hz), with the studio's
// own cards. Run on their own: npm run bench:browser. Every figure is also written to
// canvas-bench.json in the bench project's output folder.
//
// Frame times: requestAnimationFrame deltas while the view is panned by the mouse and zoomed by the
// wheel; goal p95 ≤ 16.7 ms. A plain node-graph canvas with the same cards runs in the same session
// for comparison. Pushed updates: the time from the backend's event until the canvas has committed,
// and until the next frame has been drawn, on 1,000 cards with 20 jobs running; goal under 16 ms.
// A last run on React's profiling build checks that only the changed card draws again.

test.describe.configure({ mode: 'serial' })
test.setTimeout(600_000)

const figures: Record<string, unknown> = {}

interface Summary {
  frames: number
  median: number
  p95: number
  max: number
}

function summary(samples: number[]): Summary {
  const sorted = [...samples].sort((a, b) => a - b)
  const at = (q: number) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))]
  const round = (value: number) => Math.round(value * 100) / 100
  return { frames: sorted.length, median: round(at(0.5)), p95: round(at(0.95)), max: round(sorted.at(-1) ?? 0) }
}

// 100 generator cards, each with four result cards: 500 cards on a grid 4 blocks wide.
const k500: HarnessProjectSpec = { projectId: 'proj_bench_500', generators: 100, resultsPerGenerator: 4, columns: 4, rowHeight: 1100 }
// 200 generator cards with four result cards each, 20 of them still running.
const k1000: HarnessProjectSpec = {
  projectId: 'proj_bench_1000',
  generators: 200,
  resultsPerGenerator: 4,
  running: 20,
  columns: 8,
  rowHeight: 1100,
}

async function openBench(page: Page, spec: HarnessProjectSpec, zoom: number, options: HarnessOptions = {}): Promise<void> {
  await openCanvasHarness(page, options)
  await page.evaluate(({ spec, zoom }) => window.canvasHarness.open({ ...spec, viewport: { x: 40, y: 40, zoom } }), { spec, zoom })
  await expect(page.locator('.react-flow__node').first()).toBeVisible()
  // Cards, images and measurements settle before anything is timed.
  await page.waitForLoadState('networkidle')
  await page.waitForTimeout(1500)
}

async function recordFrames(page: Page, gesture: () => Promise<void>): Promise<number[]> {
  await page.evaluate(() => {
    const recorder = { deltas: [] as number[], running: true, last: 0 }
    ;(window as unknown as { frameRecorder: typeof recorder }).frameRecorder = recorder
    const tick = (time: number) => {
      if (recorder.last) recorder.deltas.push(time - recorder.last)
      recorder.last = time
      if (recorder.running) requestAnimationFrame(tick)
    }
    requestAnimationFrame(tick)
  })
  await gesture()
  return page.evaluate(() => {
    const recorder = (window as unknown as { frameRecorder: { deltas: number[]; running: boolean } }).frameRecorder
    recorder.running = false
    return recorder.deltas
  })
}

async function panGesture(page: Page): Promise<void> {
  // Empty canvas at the top right of the grid's first row gap is not guaranteed; Space pans anywhere.
  await page.keyboard.down('Space')
  await page.mouse.move(700, 360)
  await page.mouse.down()
  for (let step = 1; step <= 120; step += 1) {
    const phase = step <= 60 ? step : 120 - step
    await page.mouse.move(700 - phase * 6, 360 - phase * 3)
  }
  await page.mouse.up()
  await page.keyboard.up('Space')
}

async function zoomGesture(page: Page): Promise<void> {
  await page.mouse.move(640, 360)
  for (let step = 0; step < 60; step += 1) {
    await page.mouse.wheel(0, step < 30 ? -40 : 40)
    await page.waitForTimeout(8)
  }
}

async function measureGestures(page: Page): Promise<{ pan: Summary; zoom: Summary }> {
  await recordFrames(page, () => page.waitForTimeout(300))
  const pan = summary(await recordFrames(page, () => panGesture(page)))
  const zoom = summary(await recordFrames(page, () => zoomGesture(page)))
  return { pan, zoom }
}

const kScenes: { name: string; zoom: number; options: HarnessOptions }[] = [
  { name: 'all 500 cards in view (zoom 0.12)', zoom: 0.12, options: {} },
  { name: 'all 500 cards in view, plain node-graph canvas', zoom: 0.12, options: { surface: 'bare' } },
  { name: 'part of the grid in view (zoom 0.5)', zoom: 0.5, options: {} },
  { name: 'part of the grid in view, plain node-graph canvas', zoom: 0.5, options: { surface: 'bare' } },
  { name: 'part of the grid in view, every card drawn', zoom: 0.5, options: { allCards: true } },
]

for (const scene of kScenes) {
  test(`frame times while panning and zooming: ${scene.name}`, async ({ page }) => {
    await openBench(page, k500, scene.zoom, scene.options)
    const result = await measureGestures(page)
    figures[`frames: ${scene.name}`] = result
    console.log(`frames: ${scene.name}`, JSON.stringify(result))
  })
}

interface PushTiming {
  // From the event until React has committed the change (script work only).
  committed: number
  // From the event until the next frame has been drawn.
  painted: number
  renders: Record<string, number>
}

async function pushOnce(page: Page, index: number): Promise<PushTiming> {
  return page.evaluate(async (index) => {
    const harness = window.canvasHarness
    const running = harness.store().activeProject!.resultCards.filter((card) => card.status !== 'succeeded')
    const card = running[index % running.length]
    const update = {
      ...card,
      status: index % 2 === 0 ? 'uploading' : 'generating',
      revision: card.revision + 1,
      updatedAt: card.updatedAt + 1,
    }
    const nextTask = () =>
      new Promise<void>((resolve) => {
        const channel = new MessageChannel()
        channel.port1.onmessage = () => resolve()
        channel.port2.postMessage(null)
      })
    // Start between frames, as an event from the backend would.
    await new Promise((resolve) => requestAnimationFrame(resolve))
    await nextTask()
    harness.resetRenderCounts()
    const start = performance.now()
    harness.pushResultCard(update)
    // The store's change renders in a microtask queued by the push, before these.
    await Promise.resolve()
    await Promise.resolve()
    const committed = performance.now() - start
    await new Promise((resolve) => requestAnimationFrame(resolve))
    await nextTask()
    const painted = performance.now() - start
    return { committed, painted, renders: harness.renderCounts() }
  }, index)
}

async function measurePushes(page: Page) {
  const idle = summary(await recordFrames(page, () => page.waitForTimeout(1000)))
  const timings: PushTiming[] = []
  for (let index = 0; index < 45; index += 1) timings.push(await pushOnce(page, index))
  const measured = timings.slice(5)
  return {
    measured,
    result: {
      idleFrames: idle,
      committed: summary(measured.map((timing) => timing.committed)),
      painted: summary(measured.map((timing) => timing.painted)),
    },
  }
}

const kPushScenes: { name: string; options: HarnessOptions }[] = [
  { name: 'pushed update, 1,000 cards, 20 running (zoom 0.3)', options: {} },
  { name: 'pushed update, 1,000 cards, 20 running, every card drawn', options: { allCards: true } },
]

for (const scene of kPushScenes) {
  test(scene.name, async ({ page }) => {
    await openBench(page, k1000, 0.3, scene.options)
    const { result } = await measurePushes(page)
    figures[scene.name] = result
    console.log(scene.name, JSON.stringify(result))
  })
}

test('a pushed update draws only the changed card again, on 1,000 cards all drawn', async ({ page }) => {
  await openBench(page, k1000, 0.3, { allCards: true, countRenders: true })
  await expect(page.locator('.react-flow__node')).toHaveCount(1000)
  const { measured } = await measurePushes(page)
  const drawn = measured.map((timing) => Object.values(timing.renders))
  figures['cards drawn again per pushed update (profiling build)'] = summary(drawn.map((counts) => counts.length))
  for (const counts of drawn) expect(counts).toEqual([1])
})

test.afterAll(async () => {
  await writeFile(test.info().project.outputDir + '/canvas-bench.json', JSON.stringify(figures, null, 2))
})
