import { expect, test, type Page } from '@playwright/test'
import { makeSummary } from '../src/store/testing/studioFixtures.ts'
import { desktopBootstrap, installFakeDesktopShell } from './support/fakeDesktopShell.ts'

// What needs a real layout: the frames of the dialogs, their widths and margins, the picker's
// columns, what scrolls and what stays, the header's height and cut project name, and the toast
// stack above every other layer.

const kLongName = '2026 春季新品发布会 · 抖音与小红书封面合集（第一批，含直播切片与口播封面）'

async function openStudio(page: Page, size = { width: 1280, height: 800 }): Promise<void> {
  await page.setViewportSize(size)
  const bootstrap = desktopBootstrap()
  bootstrap.activeProject.project = makeSummary('proj_desktop', { name: kLongName })
  await installFakeDesktopShell(page, { bootstrap })
  await page.goto('/')
  // The canvas is up; its cards are drawn only where its view has room for them.
  await expect(page.locator('.react-flow')).toBeVisible()
}

const kDialogs: Array<{ name: string; maxWidth: number; open(page: Page): Promise<void> }> = [
  { name: '配置 Kie.ai 官方算力 API Key', maxWidth: 512, open: (page) => page.getByRole('button', { name: '配置 Kie 算力 Key' }).click() },
  { name: '系统设置 · 国内网络', maxWidth: 512, open: (page) => page.getByRole('button', { name: '设置' }).click() },
  { name: '从精选封面模板库选图', maxWidth: 768, open: (page) => page.getByRole('button', { name: '模板库选图' }).click() },
  {
    name: '确认删除生成器卡？',
    maxWidth: 448,
    open: async (page) => {
      await page.locator('.react-flow__node').first().click({ position: { x: 60, y: 18 } })
      await page.keyboard.press('Delete')
    },
  },
]

for (const dialog of kDialogs) {
  test(`${dialog.name}: a dimmed, blurred full-window layer at level 50 with its panel centred and at most ${dialog.maxWidth} px`, async ({ page }) => {
    await openStudio(page)
    await dialog.open(page)
    const layer = page.getByRole('dialog', { name: dialog.name })
    await expect(layer).toBeVisible()
    const frame = await layer.evaluate((element) => {
      const style = getComputedStyle(element)
      const panel = element.firstElementChild as HTMLElement
      const box = panel.getBoundingClientRect()
      return {
        position: style.position,
        zIndex: style.zIndex,
        background: style.backgroundColor,
        blur: style.backdropFilter,
        modal: element.getAttribute('aria-modal'),
        layer: element.getBoundingClientRect().toJSON(),
        panelWidth: box.width,
        centreOffset: Math.round(box.left + box.width / 2 - window.innerWidth / 2),
        panelClass: panel.className,
      }
    })
    expect(frame).toMatchObject({
      position: 'fixed',
      zIndex: '50',
      background: 'rgba(0, 0, 0, 0.7)',
      blur: 'blur(8px)',
      modal: 'true',
      layer: { x: 0, y: 0, width: 1280, height: 800 },
      panelWidth: dialog.maxWidth,
      centreOffset: 0,
    })
    expect(frame.panelClass).toContain('pop-modal')
  })
}

test('on a narrow window the panels keep 16 px, the picker 24 px, of free space on each side', async ({ page }) => {
  await openStudio(page, { width: 420, height: 760 })
  await page.getByRole('button', { name: '设置' }).click()
  const settings = await page.getByRole('dialog').locator('> div').boundingBox()
  expect([settings!.x, settings!.width]).toEqual([16, 420 - 32])
  await page.keyboard.press('Escape')

  // The canvas draws only the cards in its view, which the rail and drawer leave almost no room
  // for at this width: the rail makes way for the card first.
  await page.getByRole('button', { name: '完全收起左侧边栏' }).click()
  await page.getByRole('button', { name: '模板库选图' }).click()
  const picker = await page.getByRole('dialog').locator('> div').boundingBox()
  expect([picker!.x, picker!.width]).toEqual([24, 420 - 48])
})

async function pickerColumns(page: Page): Promise<number> {
  return page
    .getByRole('dialog')
    .locator('.grid')
    .evaluate((grid) => getComputedStyle(grid).gridTemplateColumns.split(' ').length)
}

test('the template picker shows two columns below 640 px of window width and three from 640 px', async ({ page }) => {
  await openStudio(page, { width: 639, height: 800 })
  await page.getByRole('button', { name: '模板库选图' }).click()
  expect(await pickerColumns(page)).toBe(2)
  await page.setViewportSize({ width: 640, height: 800 })
  expect(await pickerColumns(page)).toBe(3)
  await page.setViewportSize({ width: 1280, height: 800 })
  expect(await pickerColumns(page)).toBe(3)
})

test('the picker is at most 82 % of the window high; its grid scrolls under a header and chips that stay', async ({ page }) => {
  await openStudio(page, { width: 1280, height: 600 })
  await page.getByRole('button', { name: '模板库选图' }).click()
  const panel = page.locator('[data-drop-zone="template-library-modal"]')
  expect((await panel.boundingBox())!.height).toBeLessThanOrEqual(Math.round(600 * 0.82))
  const chips = page.getByRole('dialog').getByRole('button', { name: '全部 (6)' })
  const before = (await chips.boundingBox())!.y
  const grid = panel.locator('.overflow-y-auto')
  const scrolled = await grid.evaluate((element) => {
    element.scrollTop = 10_000
    return { top: element.scrollTop, overflows: element.scrollHeight > element.clientHeight }
  })
  expect(scrolled.overflows).toBe(true)
  expect(scrolled.top).toBeGreaterThan(0)
  expect((await chips.boundingBox())!.y).toBe(before)
  await expect(page.getByRole('heading', { name: '从精选封面模板库选图' })).toBeInViewport()
})

test('the settings body is at most 80 % of the window high and scrolls', async ({ page }) => {
  await openStudio(page, { width: 1280, height: 320 })
  await page.getByRole('button', { name: '设置' }).click()
  const body = page.getByRole('dialog').locator('.overflow-y-auto')
  const sizes = await body.evaluate((element) => ({
    height: element.getBoundingClientRect().height,
    overflows: element.scrollHeight > element.clientHeight,
  }))
  expect(sizes.height).toBeLessThanOrEqual(320 * 0.8)
  expect(sizes.overflows).toBe(true)
})

test('the header is 56 px high, cuts a long project name at 240 px and hides the settings label below 640 px', async ({ page }) => {
  await openStudio(page)
  expect((await page.getByRole('banner').boundingBox())!.height).toBe(56)
  const name = page.getByText(kLongName)
  await expect(name).toHaveAttribute('title', kLongName)
  const cut = await name.evaluate((element) => ({
    width: element.getBoundingClientRect().width,
    overflow: getComputedStyle(element).textOverflow,
    clipped: element.scrollWidth > element.clientWidth,
  }))
  expect(cut).toEqual({ width: 240, overflow: 'ellipsis', clipped: true })
  await expect(page.getByText('设置', { exact: true })).toBeVisible()
  await page.setViewportSize({ width: 600, height: 800 })
  await expect(page.getByText('设置', { exact: true })).toBeHidden()
  await expect(page.getByRole('button', { name: '设置' })).toBeVisible()
})

// A pushed history cover with an export warning: the page shows the warning as an error toast.
async function pushWarningToast(page: Page, text: string): Promise<void> {
  await page.evaluate((text) => {
    window.__fakeShell.emit('generation://history-cover-added', {
      cover: {
        id: `his_${Math.random().toString(36).slice(2)}`,
        projectIdSnapshot: 'proj_desktop',
        projectNameSnapshot: '工程',
        workflowId: 'viral_cover_recreate_v1',
        aspectRatio: '3:4',
        qualityTier: '2K',
        titleSnapshot: '封面',
        localFilePath: '/builtin/templates/tpl_cutout_003.webp',
        exportWarning: text,
        createdAt: 1_764_000_000,
      },
      exportWarning: text,
      resultCardPresent: true,
    })
  }, text)
}

test('toasts sit above every dialog at the top right, take clicks there, and move up on a maximised canvas', async ({ page }) => {
  await openStudio(page)
  await page.getByRole('button', { name: '设置' }).click()
  await pushWarningToast(page, '自动导出失败：目标文件夹不可写')
  const toast = page.getByRole('status').filter({ hasText: '自动导出失败' })
  await expect(toast).toBeVisible()
  const box = (await toast.boundingBox())!
  const layout = await toast.evaluate((element) => {
    const rect = element.getBoundingClientRect()
    const hit = document.elementFromPoint(rect.left + rect.width / 2, rect.top + rect.height / 2)
    return {
      onTop: element.contains(hit),
      right: Math.round(window.innerWidth - element.parentElement!.getBoundingClientRect().right),
      top: element.parentElement!.getBoundingClientRect().top,
      zIndex: getComputedStyle(element.parentElement!).zIndex,
    }
  })
  expect(layout).toEqual({ onTop: true, right: 20, top: 64, zIndex: '50' })
  // The column lets the pointer through beside its toasts.
  const beside = await page.evaluate(({ x, y }) => document.elementFromPoint(x, y)?.getAttribute('role'), {
    x: box.x - 30,
    y: box.y + box.height / 2,
  })
  expect(beside).toBe('dialog')
  await toast.click()
  await expect(toast).toHaveCount(0)

  await page.keyboard.press('Escape')
  await page.getByRole('button', { name: '最大化无限画布' }).click()
  await pushWarningToast(page, '自动导出失败：磁盘已满')
  const column = page.getByRole('status').filter({ hasText: '磁盘已满' }).locator('..')
  expect((await column.boundingBox())!.y).toBe(16)
})

test('the lightbox is on top of the canvas and under the toasts', async ({ page }) => {
  await openStudio(page)
  await page.evaluate(() => {
    window.__fakeShell.setReply('list_history_covers', [
      {
        id: 'his_1',
        projectIdSnapshot: 'proj_desktop',
        projectNameSnapshot: '工程',
        workflowId: 'viral_cover_recreate_v1',
        aspectRatio: '3:4',
        qualityTier: '2K',
        titleSnapshot: '春季新品',
        localFilePath: '/builtin/templates/tpl_cutout_002.webp',
        exportWarning: null,
        createdAt: 1_764_000_000,
      },
    ])
  })
  await page.getByRole('button', { name: '历史成片' }).click()
  await page.getByRole('img', { name: '春季新品' }).click()
  const lightbox = page.getByRole('dialog', { name: '高清封面大图预览' })
  const look = await lightbox.evaluate((element) => {
    const style = getComputedStyle(element)
    return { zIndex: style.zIndex, background: style.backgroundColor, blur: style.backdropFilter, cursor: style.cursor }
  })
  expect(look).toEqual({ zIndex: '50', background: 'rgba(0, 0, 0, 0.85)', blur: 'blur(8px)', cursor: 'zoom-out' })
  const image = page.getByRole('img', { name: '高清封面大图' })
  const fitted = await image.evaluate((element) => {
    const rect = element.getBoundingClientRect()
    return rect.top >= 32 && rect.bottom <= window.innerHeight - 32 && getComputedStyle(element).objectFit === 'contain'
  })
  expect(fitted).toBe(true)
  await pushWarningToast(page, '自动导出失败：目标文件夹不可写')
  const toast = page.getByRole('status')
  await expect(toast).toBeVisible()
  expect(await toast.evaluate((element) => {
    const rect = element.getBoundingClientRect()
    return element.contains(document.elementFromPoint(rect.left + 10, rect.top + 10))
  })).toBe(true)
})
