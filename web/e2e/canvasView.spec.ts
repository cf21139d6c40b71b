import { expect, test, type Page } from '@playwright/test'
import { openCanvasHarness } from './support/canvasHarness.ts'
import { cardNode, centreOf, dragBy, drawnViewport, openProject, type Point } from './support/canvasPage.ts'

const kCanvas = { width: 1280, height: 720 }

async function open(page: Page, zoom: number): Promise<void> {
  await openCanvasHarness(page, { cards: 'stand-in' })
  await openProject(page, {
    projectId: 'proj_view',
    generators: 2,
    resultsPerGenerator: 2,
    images: 2,
    columns: 2,
    viewport: { x: 40, y: 40, zoom },
  })
}

function percentButton(page: Page) {
  return page.getByRole('button', { name: '重置缩放比例为100%' })
}

// Presses a zoom-dock button and waits for its animation to end.
async function press(page: Page, name: string): Promise<void> {
  const before = await drawnViewport(page)
  await page.getByRole('button', { name, exact: true }).click()
  await expect.poll(async () => JSON.stringify(await drawnViewport(page))).not.toBe(JSON.stringify(before))
  let last = ''
  await expect
    .poll(async () => {
      const now = JSON.stringify(await drawnViewport(page))
      const settled = now === last
      last = now
      return settled
    }, { intervals: [60] })
    .toBe(true)
}

function canvasPointAtCentre(view: { x: number; y: number; zoom: number }): Point {
  return { x: (kCanvas.width / 2 - view.x) / view.zoom, y: (kCanvas.height / 2 - view.y) / view.zoom }
}

test.describe('zoom dock', () => {
  test('zoom in from 100 % steps by 1.25 to the limit of 2.5, keeping the centre, then stops', async ({ page }) => {
    await open(page, 1)
    const centre = canvasPointAtCentre(await drawnViewport(page))
    const zoomIn = page.getByRole('button', { name: '放大画布', exact: true })
    for (const [zoom, text] of [[1.25, '125%'], [1.5625, '156%'], [1.9531, '195%'], [2.4414, '244%'], [2.5, '250%']] as const) {
      await press(page, '放大画布')
      const view = await drawnViewport(page)
      expect(view.zoom).toBeCloseTo(zoom, 6)
      const fixed = canvasPointAtCentre(view)
      expect(fixed.x).toBeCloseTo(centre.x, 4)
      expect(fixed.y).toBeCloseTo(centre.y, 4)
      await expect(percentButton(page)).toHaveText(text)
    }
    await expect(zoomIn).toBeDisabled()
    await expect(zoomIn).toHaveCSS('opacity', '0.35')
  })

  test('from 90 % the exact half rounds up: 113 %, then 141 %', async ({ page }) => {
    await open(page, 0.9)
    await expect(percentButton(page)).toHaveText('90%')
    await press(page, '放大画布')
    expect((await drawnViewport(page)).zoom).toBeCloseTo(1.125, 6)
    await expect(percentButton(page)).toHaveText('113%')
    await press(page, '放大画布')
    expect((await drawnViewport(page)).zoom).toBeCloseTo(1.4063, 6)
    await expect(percentButton(page)).toHaveText('141%')
  })

  test('zoom out steps by 0.8 down to 5 %, where it is disabled; the percentage returns to 100 %', async ({ page }) => {
    await open(page, 1)
    const zoomOut = page.getByRole('button', { name: '缩小画布', exact: true })
    const seen: number[] = []
    while (await zoomOut.isEnabled()) {
      await press(page, '缩小画布')
      seen.push((await drawnViewport(page)).zoom)
    }
    expect(seen.slice(0, 5).map((zoom) => Number(zoom.toFixed(4)))).toEqual([0.8, 0.64, 0.512, 0.4096, 0.3277])
    expect(seen.at(-1)).toBeCloseTo(0.05, 6)
    await expect(percentButton(page)).toHaveText('5%')

    await press(page, '重置缩放比例为100%')
    expect((await drawnViewport(page)).zoom).toBe(1)
    await expect(percentButton(page)).toHaveText('100%')
  })

  test('fit shows every card inside the margins, at most 120 %', async ({ page }) => {
    await open(page, 2)
    await press(page, '居中适配查看全部卡片')
    const view = await drawnViewport(page)
    expect(view.zoom).toBeLessThanOrEqual(1.2)
    const marginX = Math.floor((kCanvas.width - kCanvas.width / 1.18) / 2)
    const marginY = Math.floor((kCanvas.height - kCanvas.height / 1.18) / 2)
    const boxes = await page.locator('.react-flow__node').evaluateAll((nodes) =>
      nodes.map((node) => node.getBoundingClientRect().toJSON() as DOMRect),
    )
    const left = Math.min(...boxes.map((box) => box.left))
    const right = Math.max(...boxes.map((box) => box.right))
    const top = Math.min(...boxes.map((box) => box.top))
    const bottom = Math.max(...boxes.map((box) => box.bottom))
    expect(left).toBeGreaterThanOrEqual(marginX - 1)
    expect(right).toBeLessThanOrEqual(kCanvas.width - marginX + 1)
    expect(top).toBeGreaterThanOrEqual(marginY - 1)
    expect(bottom).toBeLessThanOrEqual(kCanvas.height - marginY + 1)
    // Centred, and touching the margins on the tighter side.
    expect((left + right) / 2).toBeCloseTo(kCanvas.width / 2, 0)
    expect((top + bottom) / 2).toBeCloseTo(kCanvas.height / 2, 0)
    expect(Math.min(left - marginX, top - marginY)).toBeLessThan(2)
  })

  test('the mouse wheel zooms the view within 5 % and 250 %', async ({ page }) => {
    await open(page, 1)
    await page.mouse.move(900, 300)
    await page.mouse.wheel(0, -400)
    await expect.poll(async () => (await drawnViewport(page)).zoom).toBeGreaterThan(1)
    for (let turn = 0; turn < 12; turn += 1) await page.mouse.wheel(0, -2000)
    await expect.poll(async () => (await drawnViewport(page)).zoom).toBe(2.5)
    for (let turn = 0; turn < 24; turn += 1) await page.mouse.wheel(0, 2000)
    await expect.poll(async () => (await drawnViewport(page)).zoom).toBe(0.05)
    await expect(percentButton(page)).toHaveText('5%')
  })
})

test.describe('minimap', () => {
  test('it can be hidden and shown with its caption, and its switch says which', async ({ page }) => {
    await open(page, 1)
    const minimap = page.getByLabel('无限画布全局卡片导航小窗口')
    const caption = page.getByText('画布导航 · 视野框可拖动')
    await expect(minimap).toBeVisible()
    await expect(caption).toBeVisible()
    const hide = page.getByRole('button', { name: '隐藏画布导航小窗口' })
    await expect(hide).toHaveAttribute('aria-pressed', 'true')
    await expect(hide).toHaveCSS('background-color', 'rgb(255, 214, 0)')

    await hide.click()
    await expect(minimap).toHaveCount(0)
    await expect(caption).toHaveCount(0)
    const show = page.getByRole('button', { name: '显示画布导航小窗口' })
    await expect(show).toHaveAttribute('aria-pressed', 'false')
    await show.click()
    await expect(minimap).toBeVisible()
  })

  test('it sits 60 px from the right and 16 px from the bottom, 204 × 140, coloured by kind of card', async ({ page }) => {
    await open(page, 1)
    const box = await page.locator('.react-flow__minimap').boundingBox()
    expect(box).toEqual({ x: kCanvas.width - 60 - 204, y: kCanvas.height - 16 - 140, width: 204, height: 140 })
    const looks = () =>
      page.locator('.react-flow__minimap-node').evaluateAll((nodes) =>
        nodes.map((node) => {
          const style = getComputedStyle(node)
          return `${style.fill} ${style.stroke} ${style.strokeWidth}`
        }),
      )
    // Two generator cards, four result cards and two image cards, none selected.
    const yellow = 'rgb(255, 214, 0) rgb(17, 17, 17) 2.5px'
    const cyan = 'rgb(0, 210, 255) rgb(17, 17, 17) 2.5px'
    const green = 'rgb(0, 230, 118) rgb(17, 17, 17) 2.5px'
    expect((await looks()).sort()).toEqual([green, green, cyan, cyan, cyan, cyan, yellow, yellow].sort())
    const mask = await page.locator('.react-flow__minimap-mask').evaluate((element) => {
      const style = getComputedStyle(element)
      return `${style.fill} ${style.stroke}`
    })
    expect(mask).toBe('rgba(17, 17, 17, 0.18) rgb(255, 46, 99)')
    await cardNode(page, 'gen_1').locator('strong').click()
    await expect.poll(async () => (await looks()).filter((look) => look.includes('rgb(255, 46, 99)'))).toEqual([
      'rgb(255, 214, 0) rgb(255, 46, 99) 2.5px',
    ])
  })

  test('dragging the view rectangle in the minimap moves the view', async ({ page }) => {
    await open(page, 1)
    const before = await drawnViewport(page)
    const minimap = await centreOf(page.locator('.react-flow__minimap'))
    await dragBy(page, minimap, 30, 10, { steps: 6 })
    const after = await drawnViewport(page)
    expect(after.zoom).toBe(before.zoom)
    expect(after.x).toBeLessThan(before.x)
    expect(after.y).toBeLessThan(before.y)
  })

  test('the caption follows the pointer in canvas units and forgets it when the pointer leaves', async ({ page }) => {
    await open(page, 0.5)
    const caption = page.getByText(/^画布导航 · 视野框可拖动/)
    await page.mouse.move(640, 240)
    // (640 − 40) / 0.5 = 1200, (240 − 40) / 0.5 = 400
    await expect(caption).toHaveText('画布导航 · 视野框可拖动 (1200, 400)')
    await page.mouse.move(641, 241)
    await expect(caption).toHaveText('画布导航 · 视野框可拖动 (1202, 402)')
    await page.mouse.move(-5, -5)
    await page.locator('.react-flow').dispatchEvent('pointerleave')
    await expect(caption).toHaveText('画布导航 · 视野框可拖动')
  })
})

test.describe('maximize', () => {
  test('the dock maximizes and restores; the top-left buttons leave the maximized canvas and bring the rail back', async ({ page }) => {
    await open(page, 1)
    const maximize = page.getByRole('button', { name: '最大化无限画布' })
    await expect(page.getByRole('button', { name: '展开左侧模板与工作流栏' })).toHaveCount(0)
    await maximize.click()
    const restore = page.getByRole('button', { name: '退出全屏无限画布' })
    await expect(restore).toHaveAttribute('aria-pressed', 'true')
    await expect(restore).toHaveCSS('background-color', 'rgb(255, 46, 99)')
    expect(await page.evaluate(() => window.canvasHarness.store().canvasMaximized)).toBe(true)

    await page.getByRole('button', { name: '退出全屏画布 (Esc)' }).click()
    expect(await page.evaluate(() => window.canvasHarness.store().canvasMaximized)).toBe(false)
    await expect(page.getByRole('button', { name: '展开左侧模板与工作流栏' })).toHaveCount(0)

    await page.evaluate(() => window.canvasHarness.setStore({ sidebarCollapsed: true }))
    await page.getByRole('button', { name: '最大化无限画布' }).click()
    await expect(page.getByRole('button', { name: '退出全屏画布 (Esc)' })).toBeVisible()
    await page.getByRole('button', { name: '展开左侧模板与工作流栏' }).click()
    const state = await page.evaluate(() => window.canvasHarness.store())
    expect({ maximized: state.canvasMaximized, collapsed: state.sidebarCollapsed }).toEqual({ maximized: false, collapsed: false })
    await expect(page.getByRole('button', { name: '展开左侧模板与工作流栏' })).toHaveCount(0)
  })
})

test.describe('cards outside the view', () => {
  test('are drawn once the view reaches them, and selecting all takes them too', async ({ page }) => {
    // The second block of the grid starts at x = 1240, beyond the right edge at zoom 1.
    await open(page, 1)
    await expect(cardNode(page, 'gen_1')).toBeVisible()
    await expect(cardNode(page, 'gen_2')).toHaveCount(0)
    await expect(page.locator('.react-flow__minimap-node')).toHaveCount(8)

    await page.keyboard.press('Control+a')
    await expect(page.getByRole('toolbar', { name: '已框选卡片批量操作栏' })).toContainText(
      '已选中 8 张卡片（生成卡 2 · 图片卡 2 · 结果卡 4）',
    )
    await dragBy(page, { x: 1200, y: 60 }, -900, 0, { button: 'middle' })
    await expect(cardNode(page, 'gen_2')).toBeVisible()
    await expect(cardNode(page, 'gen_2')).toHaveClass(/selected/)
  })
})
