import { expect, test, type Page } from '@playwright/test'
import type { ResultCard } from '../src/api/types.ts'
import type { RecordedSave } from './harness/harnessApi.ts'
import { openCanvasHarness } from './support/canvasHarness.ts'
import { cardNode, centreOf, dragBy, drawnPosition, drawnViewport, openProject, storedPosition } from './support/canvasPage.ts'

// gen_1 (0, 0) with res_1_1 (476, 0) still running, gen_2 (0, 420) with res_2_1 (476, 420), and
// imgcard_1 (0, 920); zoom 1, the view 40 px in.
const kProject = {
  projectId: 'proj_saving',
  generators: 2,
  resultsPerGenerator: 1,
  running: 1,
  images: 1,
  columns: 1,
  viewport: { x: 40, y: 40, zoom: 1 },
}
const kEmpty = { x: 900, y: 120 }

// The harness page under a clock that only moves when the test moves it.
async function openPaused(page: Page): Promise<void> {
  await page.clock.install()
  await openCanvasHarness(page, { cards: 'stand-in' })
  await openProject(page, kProject)
  const now = await page.evaluate(() => Date.now())
  await page.clock.pauseAt(now + 1000)
}

function saves(page: Page): Promise<RecordedSave[]> {
  return page.evaluate(() => window.canvasHarness.calls.saves)
}

async function cardTitle(page: Page, id: string) {
  return centreOf(cardNode(page, id).locator('strong'))
}

async function dragCard(page: Page, id: string, dx: number, dy: number, release = true): Promise<void> {
  await dragBy(page, await cardTitle(page, id), dx, dy, { steps: 10, release })
}

async function pan(page: Page, dx: number, dy: number): Promise<void> {
  await dragBy(page, kEmpty, dx, dy)
  // The canvas reports the end of a pan on the next turn of the event loop.
  await page.clock.runFor(1)
}

test('a card drag saves every card 320 ms after it stops, with no view', async ({ page }) => {
  await openPaused(page)
  await dragCard(page, 'gen_2', 100, 50)
  const moved = await drawnPosition(page, 'gen_2')
  await page.clock.runFor(319)
  expect(await saves(page)).toEqual([])
  await page.clock.runFor(1)
  const [save, ...more] = await saves(page)
  expect(more).toEqual([])
  expect(save.projectId).toBe('proj_saving')
  expect(save.viewport).toBeNull()
  expect(save.positions).toEqual([
    { id: 'imgcard_1', nodeKind: 'image', posX: 0, posY: 920 },
    { id: 'gen_1', nodeKind: 'generator', posX: 0, posY: 0 },
    { id: 'gen_2', nodeKind: 'generator', posX: moved.x, posY: moved.y },
    { id: 'res_1_1', nodeKind: 'result', posX: 476, posY: 0 },
    { id: 'res_2_1', nodeKind: 'result', posX: 476, posY: 420 },
  ])
})

test('a pan ending within 320 ms of a drag stop makes one save, with the view', async ({ page }) => {
  await openPaused(page)
  await dragCard(page, 'gen_1', 60, 0)
  await page.clock.runFor(200)
  await pan(page, -100, -20)
  await page.clock.runFor(318)
  expect(await saves(page)).toEqual([])
  await page.clock.runFor(2)
  const all = await saves(page)
  expect(all).toHaveLength(1)
  expect(all[0].viewport).toEqual(await drawnViewport(page))
  expect(all[0].viewport).toEqual({ x: -60, y: 20, zoom: 1 })
  const gen = await drawnPosition(page, 'gen_1')
  expect(all[0].positions.find((entry) => entry.id === 'gen_1')).toMatchObject({ posX: gen.x, posY: gen.y })
})

test('a card drag starting within 320 ms of a pan holds every save until it stops, and that save keeps the view', async ({ page }) => {
  await openPaused(page)
  await pan(page, -100, 0)
  const panned = await drawnViewport(page)
  await page.clock.runFor(200)
  await dragCard(page, 'gen_1', 60, 0, false)
  await page.clock.runFor(2000)
  expect(await saves(page)).toEqual([])
  await page.mouse.up()
  await page.clock.runFor(320)
  const all = await saves(page)
  expect(all).toHaveLength(1)
  expect(all[0].viewport).toEqual(panned)
})

test('zoom dock animations and wheel zooms are saved once the view rests', async ({ page }) => {
  await openPaused(page)
  await page.getByRole('button', { name: '放大画布', exact: true }).click()
  await page.clock.runFor(150 + 320 + 50)
  await page.mouse.move(700, 300)
  await page.mouse.wheel(0, 300)
  await page.clock.runFor(1000)
  const all = await saves(page)
  expect(all).toHaveLength(2)
  expect(all[0].viewport?.zoom).toBe(1.25)
  expect(all[1].viewport!.zoom).toBeCloseTo((await drawnViewport(page)).zoom, 5)
  expect(all[1].viewport!.zoom).toBeLessThan(1.25)
})

test('switching projects within 320 ms of a drag stop sends no save for the old project', async ({ page }) => {
  await openPaused(page)
  await dragCard(page, 'gen_1', 60, 0)
  await page.clock.runFor(100)
  await openProject(page, { ...kProject, projectId: 'proj_next' })
  await page.clock.runFor(2000)
  expect(await saves(page)).toEqual([])
})

test('a pushed update 100 ms after a drag stop leaves the card where the drag put it', async ({ page }) => {
  await openPaused(page)
  await dragCard(page, 'res_1_1', 120, 90)
  const moved = await drawnPosition(page, 'res_1_1')
  expect(moved).not.toEqual({ x: 476, y: 0 })
  await page.clock.runFor(100)

  // The backend has not stored the move yet: its update still names the old position.
  const pushed = await page.evaluate(() => {
    const card = window.canvasHarness.store().activeProject!.resultCards.find((entry) => entry.id === 'res_1_1')!
    const update: ResultCard = { ...card, posX: 476, posY: 0, status: 'succeeded', revision: card.revision + 1 }
    window.canvasHarness.pushResultCard(update)
    return update
  })
  await expect(cardNode(page, 'res_1_1').locator('[data-status]')).toHaveAttribute('data-status', 'succeeded')
  expect(await drawnPosition(page, 'res_1_1')).toEqual(moved)
  expect(await storedPosition(page, 'res_1_1')).toEqual(moved)

  await page.clock.runFor(220)
  const [save] = await saves(page)
  expect(save.positions.find((entry) => entry.id === pushed.id)).toMatchObject({ posX: moved.x, posY: moved.y })
  expect(await drawnPosition(page, 'res_1_1')).toEqual(moved)
})

test('a pushed update during a drag changes the card but not where the pointer holds it', async ({ page }) => {
  await openPaused(page)
  await dragCard(page, 'res_1_1', 80, 40, false)
  const held = await drawnPosition(page, 'res_1_1')
  await page.evaluate(() => {
    const card = window.canvasHarness.store().activeProject!.resultCards.find((entry) => entry.id === 'res_1_1')!
    window.canvasHarness.pushResultCard({ ...card, status: 'succeeded', revision: card.revision + 1 })
  })
  await expect(cardNode(page, 'res_1_1').locator('[data-status]')).toHaveAttribute('data-status', 'succeeded')
  expect(await drawnPosition(page, 'res_1_1')).toEqual(held)
  await page.mouse.move(900, 400, { steps: 4 })
  await page.mouse.up()
  const dropped = await drawnPosition(page, 'res_1_1')
  expect(dropped.x).toBeGreaterThan(held.x)
  expect(await storedPosition(page, 'res_1_1')).toEqual(dropped)
})
