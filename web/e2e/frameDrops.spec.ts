import { expect, test, type Page } from '@playwright/test'
import type { NativeFileDropPayload } from '../src/api/types.ts'
import { desktopBootstrap, installFakeDesktopShell, pushNativeDrop, shellCalls } from './support/fakeDesktopShell.ts'
import { makeHistoryCover } from '../src/store/testing/studioFixtures.ts'

// Files dragged in from the file manager reach the page as the shell's pushed events, with the
// pointer's window position; the page hit-tests its real layout there. The window is 1280 × 800;
// the demo project's generator card sits on the canvas to the right of the templates drawer.

const kCanvasPoint = { x: 1000, y: 420 }
const kImages = ['/home/me/封面 1.png', '/home/me/封面 2.png']

// One cover in the history, its file one the page can show.
const kCover = makeHistoryCover('his_1', {
  projectIdSnapshot: 'proj_demo',
  projectNameSnapshot: '演示工程',
  titleSnapshot: '春季新品',
  localFilePath: '/builtin/templates/tpl_cutout_002.webp',
})

async function openDesktopStudio(page: Page): Promise<void> {
  await page.setViewportSize({ width: 1280, height: 800 })
  await installFakeDesktopShell(page, { bootstrap: desktopBootstrap(), replies: { list_history_covers: [kCover] } })
  await page.goto('/')
  await expect(page.getByRole('banner')).toBeVisible()
  await expect(page.locator('.react-flow__node').first()).toBeVisible()
}

function native(kind: NativeFileDropPayload['kind'], at: { x: number; y: number }, imagePaths: string[] = []) {
  return { kind, clientX: at.x, clientY: at.y, paths: imagePaths, imagePaths }
}

const canvasOverlay = (page: Page) => page.getByLabel('松手将图片放入无限画布提示')
const pickerOverlay = (page: Page) => page.getByText('松手自动保存至模板库')

test('over the open canvas a file drag is shown and its drop creates image cards there', async ({ page }) => {
  await openDesktopStudio(page)
  await pushNativeDrop(page, native('enter', kCanvasPoint))
  await expect(canvasOverlay(page)).toBeVisible()
  await pushNativeDrop(page, native('drop', kCanvasPoint, kImages))
  await expect(canvasOverlay(page)).toHaveCount(0)
  const [create] = await shellCalls(page, 'create_canvas_image_cards_from_paths')
  expect(create.args).toMatchObject({ paths: kImages })
})

const kBlockingLayers: Array<{ name: string; open(page: Page): Promise<void> }> = [
  { name: 'the API key dialog', open: (page) => page.getByRole('button', { name: '配置 Kie 算力 Key' }).click() },
  { name: 'the settings dialog', open: (page) => page.getByRole('button', { name: '设置' }).click() },
  {
    name: 'the delete confirmation',
    open: async (page) => {
      await page.locator('.react-flow__node').first().click({ position: { x: 30, y: 12 } })
      await page.keyboard.press('Delete')
    },
  },
]

for (const layer of kBlockingLayers) {
  test(`${layer.name} covers every drop zone: nothing is targeted and a drop does nothing`, async ({ page }) => {
    await openDesktopStudio(page)
    await layer.open(page)
    await expect(page.getByRole('dialog')).toBeVisible()
    for (const at of [kCanvasPoint, { x: 200, y: 400 }, { x: 640, y: 400 }]) {
      await pushNativeDrop(page, native('enter', at))
      await pushNativeDrop(page, native('over', at))
      await pushNativeDrop(page, native('drop', at, kImages))
    }
    await expect(canvasOverlay(page)).toHaveCount(0)
    expect(await shellCalls(page, 'create_canvas_image_cards_from_paths')).toEqual([])
    expect(await shellCalls(page, 'import_dropped_templates_from_paths')).toEqual([])
    expect(await shellCalls(page, 'import_dropped_ad_hoc_image_from_path')).toEqual([])
    await expect(page.getByRole('status')).toHaveCount(0)
  })
}

test('with the template picker open its panel takes drops, and its backdrop lets them through to the canvas', async ({ page }) => {
  await openDesktopStudio(page)
  await page.getByRole('button', { name: '模板库选图' }).first().click()
  const panel = page.locator('[data-drop-zone="template-library-modal"]')
  await expect(panel).toBeVisible()
  const box = (await panel.boundingBox())!
  const onPanel = { x: Math.round(box.x + box.width / 2), y: Math.round(box.y + box.height / 2) }
  const onBackdrop = { x: Math.round(box.x + box.width + 60), y: Math.round(box.y + box.height / 2) }

  await pushNativeDrop(page, native('enter', onPanel))
  await expect(pickerOverlay(page)).toBeVisible()
  await expect(page.getByText('目标分组：「默认分组」')).toBeVisible()
  await pushNativeDrop(page, native('over', onBackdrop))
  await expect(pickerOverlay(page)).toHaveCount(0)
  await expect(canvasOverlay(page)).toBeVisible()
  await pushNativeDrop(page, native('over', onPanel))
  await pushNativeDrop(page, native('drop', onPanel, kImages))
  await expect(pickerOverlay(page)).toHaveCount(0)
  const [imported] = await shellCalls(page, 'import_dropped_templates_from_paths')
  expect(imported.args).toEqual({ groupId: 'grp_default', paths: kImages })
  // The dialog stays open after an import.
  await expect(panel).toBeVisible()
})

test('the lightbox covers every drop zone too', async ({ page }) => {
  await openDesktopStudio(page)
  await page.getByRole('button', { name: '历史成片' }).click()
  await page.getByRole('img', { name: '春季新品' }).click()
  await expect(page.getByRole('dialog', { name: '高清封面大图预览' })).toBeVisible()
  await pushNativeDrop(page, native('enter', kCanvasPoint))
  await pushNativeDrop(page, native('drop', kCanvasPoint, kImages))
  await expect(canvasOverlay(page)).toHaveCount(0)
  expect(await shellCalls(page, 'create_canvas_image_cards_from_paths')).toEqual([])
})

// A page drag with a real DataTransfer holding one PNG, dispatched on the element at the point.
async function pageDrop(page: Page, at: { x: number; y: number }): Promise<boolean> {
  return page.evaluate((at) => {
    const data = new DataTransfer()
    data.items.add(new File([new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10])], 'cover.png', { type: 'image/png' }))
    const target = document.elementFromPoint(at.x, at.y)!
    let kept = true
    for (const type of ['dragenter', 'dragover', 'drop']) {
      const event = new DragEvent(type, { bubbles: true, cancelable: true, clientX: at.x, clientY: at.y, dataTransfer: data })
      target.dispatchEvent(event)
      if (type === 'drop') kept = event.defaultPrevented
    }
    return kept
  }, at)
}

test('a page drop of a file on a dialog is kept out of the page and reaches no zone beneath', async ({ page }) => {
  await openDesktopStudio(page)
  const imageCardCreations = async () =>
    (await shellCalls(page)).filter((call) => call.cmd.startsWith('create_canvas_image_card')).length
  // Without a dialog the same drop reaches the canvas.
  expect(await pageDrop(page, kCanvasPoint)).toBe(true)
  await expect.poll(imageCardCreations).toBe(1)

  await page.getByRole('button', { name: '设置' }).click()
  await expect(page.getByRole('dialog')).toBeVisible()
  expect(await pageDrop(page, kCanvasPoint)).toBe(true)
  expect(await pageDrop(page, { x: 640, y: 300 })).toBe(true)
  await page.waitForTimeout(200)
  expect(await imageCardCreations()).toBe(1)
})
