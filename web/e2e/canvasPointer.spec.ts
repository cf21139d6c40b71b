import { expect, test, type Page } from '@playwright/test'
import { openCanvasHarness } from './support/canvasHarness.ts'
import {
  cardNode,
  centreOf,
  dragBy,
  drawnPosition,
  drawnViewport,
  openProject,
  selectedIds,
  storedPosition,
} from './support/canvasPage.ts'

// Two generator cards above each other, each with one result card to its right, and an image card
// below, at zoom 1 with the view 40 px in: gen_1 (0, 0), res_1_1 (476, 0), gen_2 (0, 420),
// res_2_1 (476, 420), imgcard_1 (0, 920).
const kProject = {
  projectId: 'proj_pointer',
  generators: 2,
  resultsPerGenerator: 1,
  images: 1,
  columns: 1,
  viewport: { x: 40, y: 40, zoom: 1 },
}
// Screen points on empty canvas, right of the cards and above the docks.
const kEmpty = { x: 900, y: 120 }

async function open(page: Page): Promise<void> {
  await openCanvasHarness(page, { cards: 'stand-in' })
  await openProject(page, kProject)
}

async function chooseMode(page: Page, mode: 'pan' | 'select'): Promise<void> {
  await page.getByRole('button', { name: mode === 'pan' ? '抓手平移模式' : '拉框框选模式' }).click()
}

test.describe('card drags', () => {
  test('a card moves only after the pointer has travelled more than 4 px', async ({ page }) => {
    await open(page)
    const title = await centreOf(cardNode(page, 'gen_1').locator('strong'))

    await dragBy(page, title, 3, 0, { steps: 3 })
    expect(await drawnPosition(page, 'gen_1')).toEqual({ x: 0, y: 0 })
    expect(await storedPosition(page, 'gen_1')).toEqual({ x: 0, y: 0 })

    await dragBy(page, title, 60, 30, { steps: 12 })
    const moved = await drawnPosition(page, 'gen_1')
    expect(moved.x).toBeGreaterThan(40)
    expect(moved.y).toBeGreaterThan(15)
    // The stop writes the drag's result into the page's store at once.
    expect(await storedPosition(page, 'gen_1')).toEqual(moved)
  })

  test('a text field inside a card never starts a card drag', async ({ page }) => {
    await open(page)
    const field = await centreOf(page.getByLabel('标题 gen_1'))
    await dragBy(page, field, 80, 40, { steps: 10 })
    expect(await drawnPosition(page, 'gen_1')).toEqual({ x: 0, y: 0 })
  })

  test('dragging one of the selected cards moves the whole selection', async ({ page }) => {
    await open(page)
    await cardNode(page, 'gen_1').locator('strong').click()
    await cardNode(page, 'res_1_1').locator('strong').click({ modifiers: ['Control'] })
    expect((await selectedIds(page)).sort()).toEqual(['gen_1', 'res_1_1'])

    await dragBy(page, await centreOf(cardNode(page, 'res_1_1').locator('strong')), 0, 80, { steps: 10 })
    const gen = await drawnPosition(page, 'gen_1')
    const res = await drawnPosition(page, 'res_1_1')
    expect(gen.y).toBeGreaterThan(50)
    expect(res).toEqual({ x: 476 + gen.x, y: gen.y })
    expect(await drawnPosition(page, 'gen_2')).toEqual({ x: 0, y: 420 })
  })
})

test.describe('pointer modes', () => {
  test('in pan mode a left-button drag on empty canvas pans the view and selects nothing', async ({ page }) => {
    await open(page)
    await dragBy(page, kEmpty, -200, 100)
    expect(await drawnViewport(page)).toEqual({ x: -160, y: 140, zoom: 1 })
    expect(await selectedIds(page)).toEqual([])
  })

  test('in select mode a left-button drag draws a box that catches every card it touches', async ({ page }) => {
    await open(page)
    await chooseMode(page, 'select')
    await expect(page.locator('.react-flow__pane')).toHaveCSS('cursor', 'crosshair')

    // From empty canvas right of res_1_1 down-left into the corner of gen_2 and res_2_1: the box
    // touches res_1_1 and res_2_1 on their right parts and gen_2 only at its top-right corner.
    await dragBy(page, { x: 1000, y: 300 }, -560, 200, { steps: 10 })
    expect((await selectedIds(page)).sort()).toEqual(['gen_2', 'res_1_1', 'res_2_1'])
    expect(await drawnViewport(page)).toEqual(kProject.viewport)
    const toolbar = page.getByRole('toolbar', { name: '已框选卡片批量操作栏' })
    await expect(toolbar).toContainText('已选中 3 张卡片（生成卡 1 · 结果卡 2）')
    await expect(toolbar.getByRole('button', { name: '批量删除已选卡片' })).toHaveText('批量删除已选 (3)')
  })

  test('in select mode the middle and right buttons pan', async ({ page }) => {
    await open(page)
    await chooseMode(page, 'select')
    await dragBy(page, kEmpty, -100, 0, { button: 'middle' })
    expect(await drawnViewport(page)).toMatchObject({ x: -60, y: 40 })
    await dragBy(page, kEmpty, 0, 50, { button: 'right' })
    expect(await drawnViewport(page)).toMatchObject({ x: -60, y: 90 })
    expect(await selectedIds(page)).toEqual([])
  })

  test('in select mode Space held pans instead of drawing a box, until Space or the window lets go', async ({ page }) => {
    await open(page)
    await chooseMode(page, 'select')

    await page.keyboard.down('Space')
    await expect(page.locator('.react-flow__pane')).not.toHaveCSS('cursor', 'crosshair')
    await dragBy(page, kEmpty, -100, 0)
    expect(await drawnViewport(page)).toMatchObject({ x: -60, y: 40 })
    expect(await selectedIds(page)).toEqual([])
    await page.keyboard.up('Space')

    await dragBy(page, { x: 1000, y: 60 }, -400, 100)
    expect(await drawnViewport(page)).toMatchObject({ x: -60, y: 40 })
    expect(await selectedIds(page)).toEqual(['res_1_1'])

    await page.keyboard.down('Space')
    await page.evaluate(() => window.dispatchEvent(new Event('blur')))
    await expect(page.locator('.react-flow__pane')).toHaveCSS('cursor', 'crosshair')
    await page.keyboard.up('Space')
  })

  test('Shift held draws a box in pan mode too', async ({ page }) => {
    await open(page)
    await page.keyboard.down('Shift')
    await dragBy(page, { x: 1000, y: 60 }, -300, 100)
    await page.keyboard.up('Shift')
    expect(await selectedIds(page)).toEqual(['res_1_1'])
    expect(await drawnViewport(page)).toEqual(kProject.viewport)
  })

  test('Ctrl, Meta or Shift with a click adds a card to the selection or takes it out', async ({ page }) => {
    await open(page)
    await cardNode(page, 'gen_1').locator('strong').click()
    for (const modifier of ['Control', 'Meta', 'Shift'] as const) {
      await cardNode(page, 'res_1_1').locator('strong').click({ modifiers: [modifier] })
      expect((await selectedIds(page)).sort(), modifier).toEqual(['gen_1', 'res_1_1'])
      await cardNode(page, 'res_1_1').locator('strong').click({ modifiers: [modifier] })
      expect(await selectedIds(page), modifier).toEqual(['gen_1'])
    }
  })

  test('Space on a focused button never presses it', async ({ page }) => {
    await open(page)
    for (const name of ['新建空白生成卡', '放大画布']) {
      const button = page.getByRole('button', { name })
      await button.focus()
      await page.keyboard.press('Space')
      await page.keyboard.down('Space')
      await page.keyboard.up('Space')
      await expect(button).toBeFocused()
    }
    expect(await page.evaluate(() => window.canvasHarness.calls.spawnBlankCard)).toEqual([])
    expect(await drawnViewport(page)).toEqual(kProject.viewport)
    // Enter still presses the focused button.
    await page.keyboard.press('Enter')
    await expect.poll(() => drawnViewport(page).then((view) => view.zoom)).toBe(1.25)
  })

  test('the mode and the minimap switch survive a project switch; the selection does not', async ({ page }) => {
    await open(page)
    await chooseMode(page, 'select')
    await page.getByRole('button', { name: '隐藏画布导航小窗口' }).click()
    await cardNode(page, 'gen_1').locator('strong').click()

    await openProject(page, { ...kProject, projectId: 'proj_other' })
    await expect(page.getByRole('button', { name: '拉框框选模式' })).toHaveAttribute('aria-pressed', 'true')
    await expect(page.getByRole('button', { name: '显示画布导航小窗口' })).toBeVisible()
    await expect(page.getByLabel('无限画布全局卡片导航小窗口')).toHaveCount(0)
    expect(await selectedIds(page)).toEqual([])
  })
})
