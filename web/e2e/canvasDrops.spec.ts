import { expect, test, type Page } from '@playwright/test'
import { openCanvasHarness } from './support/canvasHarness.ts'
import { cardNode, centreOf, type Point } from './support/canvasPage.ts'

// The preview backend's demo project: one generator card at (80, 80), the view at (40, 40) and
// zoom 0.9. Drops create real cards in it.
const kView = { x: 40, y: 40, zoom: 0.9 }
const kTemplateType = 'application/lumacrest-template-id'

// Drag events carry whole pixels.
async function wholePixelCentre(page: Page, selector: string): Promise<Point> {
  const centre = await centreOf(page.locator(selector))
  return { x: Math.round(centre.x), y: Math.round(centre.y) }
}

function screenOf(point: Point): Point {
  return { x: point.x * kView.zoom + kView.x, y: point.y * kView.zoom + kView.y }
}

interface DragContent {
  files?: { name: string; type: string }[]
  templateId?: string
}

// Runs a page drag over the element under `at` with a real DataTransfer: enter, over and, unless
// told otherwise, drop.
async function dragOnto(page: Page, at: Point, content: DragContent, steps: string[] = ['dragenter', 'dragover', 'drop']) {
  await page.evaluate(
    ({ at, content, steps, templateType }) => {
      const data = new DataTransfer()
      // A PNG signature is enough for a file the preview only reads.
      for (const file of content.files ?? []) {
        data.items.add(new File([new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10])], file.name, { type: file.type }))
      }
      if (content.templateId !== undefined) data.setData(templateType, content.templateId)
      const target = document.elementFromPoint(at.x, at.y)!
      for (const type of steps) {
        target.dispatchEvent(
          new DragEvent(type, { bubbles: true, cancelable: true, clientX: at.x, clientY: at.y, dataTransfer: data }),
        )
      }
    },
    { at, content, steps, templateType: kTemplateType },
  )
}

async function open(page: Page): Promise<void> {
  await openCanvasHarness(page)
  await expect(cardNode(page, 'gen_demo_01')).toBeVisible()
}

function imageCards(page: Page) {
  return page.evaluate(() =>
    window.canvasHarness.store().activeProject!.imageCards.map((card) => ({ title: card.title, x: card.posX, y: card.posY })),
  )
}

const kPng = (name: string) => ({ name, type: 'image/png' })

test('three image files dropped at canvas point (500, 300) become cards at (360, 160), 312 apart', async ({ page }) => {
  await open(page)
  await dragOnto(page, screenOf({ x: 500, y: 300 }), { files: [kPng('a.png'), { name: 'b.JPG', type: '' }, kPng('c.png')] })
  await expect.poll(() => imageCards(page)).toEqual([
    { title: 'a', x: 360, y: 160 },
    { title: 'b', x: 672, y: 160 },
    { title: 'c', x: 984, y: 160 },
  ])
  expect(await page.evaluate(() => window.canvasHarness.calls.addImageCardsFromFiles)).toEqual([
    { names: ['a.png', 'b.JPG', 'c.png'], position: { x: 360, y: 160 } },
  ])
  await expect(page.locator('.react-flow__node-imageCard')).toHaveCount(3)
})

test('a file drag over the canvas shows the drop frame until it leaves the canvas', async ({ page }) => {
  await open(page)
  const at = screenOf({ x: 600, y: 300 })
  await dragOnto(page, at, { files: [kPng('a.png')] }, ['dragenter', 'dragover'])
  const overlay = page.getByLabel('松手将图片放入无限画布提示')
  await expect(overlay).toBeVisible()
  await expect(overlay).toContainText('松手将图片作为独立图片卡放入无限画布')
  await expect(overlay).toHaveCSS('border-top-style', 'dashed')
  await expect(overlay).toHaveCSS('pointer-events', 'none')
  expect(await page.evaluate(() => window.canvasHarness.store().activeDropTarget)).toEqual({ zone: 'infinite-canvas' })

  // Moving onto a card inside the canvas is no leave.
  await page.evaluate((at) => {
    const from = document.elementFromPoint(at.x, at.y)!
    const into = document.querySelector('[data-id="gen_demo_01"]')!
    from.dispatchEvent(new DragEvent('dragleave', { bubbles: true, relatedTarget: into, dataTransfer: new DataTransfer() }))
  }, at)
  await expect(overlay).toBeVisible()

  await page.evaluate((at) => {
    const from = document.elementFromPoint(at.x, at.y)!
    from.dispatchEvent(new DragEvent('dragleave', { bubbles: true, relatedTarget: null, dataTransfer: new DataTransfer() }))
  }, at)
  await expect(overlay).toHaveCount(0)
  expect(await page.evaluate(() => window.canvasHarness.store().activeDropTarget)).toBeNull()
})

test('a drop without PNG, JPEG or WebP files says so and creates nothing', async ({ page }) => {
  await open(page)
  await dragOnto(page, screenOf({ x: 600, y: 300 }), { files: [{ name: 'notes.txt', type: 'text/plain' }] })
  await expect.poll(() => page.evaluate(() => window.canvasHarness.store().toasts.map((toast) => `${toast.kind}:${toast.text}`))).toEqual([
    'info:当前仅支持拖入 PNG / JPG / WebP 格式的图片文件',
  ])
  expect(await page.evaluate(() => window.canvasHarness.calls.addImageCardsFromFiles)).toEqual([])
  expect(await page.evaluate(() => window.canvasHarness.store().activeDropTarget)).toBeNull()
})

test('a template dropped at canvas point (500, 300) becomes a generator card at (320, 220), also over a card', async ({ page }) => {
  await open(page)
  const template = await page.evaluate(() => window.canvasHarness.store().templates[0])
  expect(template).toBeDefined()

  await dragOnto(page, screenOf({ x: 500, y: 300 }), { templateId: template.id }, ['dragenter', 'dragover'])
  await expect(page.getByLabel('松手将图片放入无限画布提示')).toHaveCount(0)
  await dragOnto(page, screenOf({ x: 500, y: 300 }), { templateId: template.id }, ['drop'])
  const demoCard = await wholePixelCentre(page, '[data-id="gen_demo_01"]')
  await dragOnto(page, demoCard, { templateId: template.id })

  const demoPoint = { x: (demoCard.x - kView.x) / kView.zoom, y: (demoCard.y - kView.y) / kView.zoom }
  const calls = await page.evaluate(() => window.canvasHarness.calls.spawnCardFromTemplate)
  expect(calls.map((call) => call.templateId)).toEqual([template.id, template.id])
  expect(calls[0].position).toEqual({ x: 320, y: 220 })
  expect(calls[1].position!.x).toBeCloseTo(demoPoint.x - 180, 6)
  expect(calls[1].position!.y).toBeCloseTo(demoPoint.y - 80, 6)
  await expect(page.locator('.react-flow__node-generatorCard')).toHaveCount(3)
})

test('a template id that is not in the library is ignored', async ({ page }) => {
  await open(page)
  await dragOnto(page, screenOf({ x: 500, y: 300 }), { templateId: 'tpl_gone' })
  await page.waitForTimeout(100)
  expect(await page.evaluate(() => window.canvasHarness.calls.spawnCardFromTemplate)).toEqual([])
  expect(await page.evaluate(() => window.canvasHarness.store().toasts)).toEqual([])
})

test('files dropped onto an image card count as a drop onto the canvas', async ({ page }) => {
  await open(page)
  await dragOnto(page, screenOf({ x: 600, y: 500 }), { files: [kPng('first.png')] })
  await expect(page.locator('.react-flow__node-imageCard')).toHaveCount(1)
  const onCard = await wholePixelCentre(page, '.react-flow__node-imageCard')
  await dragOnto(page, onCard, { files: [kPng('second.png')] })
  await expect(page.locator('.react-flow__node-imageCard')).toHaveCount(2)
  const positions = await page.evaluate(() => window.canvasHarness.calls.addImageCardsFromFiles.map((call) => call.position))
  expect(positions[1]!.x).toBeCloseTo((onCard.x - kView.x) / kView.zoom - 140, 6)
})

test('the canvas lends its screen-to-canvas conversion to the page', async ({ page }) => {
  await open(page)
  expect(await page.evaluate(() => window.canvasHarness.screenToCanvas(490, 310))).toEqual({ x: 500, y: 300 })
  await page.evaluate(() => window.canvasHarness.setStore({ activeProject: null }))
  await expect(page.locator('.react-flow')).toHaveCount(0)
  expect(await page.evaluate(() => window.canvasHarness.screenToCanvas(490, 310))).toBeNull()
})
