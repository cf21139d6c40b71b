import { expect, test, type Page } from '@playwright/test'
import { desktopBootstrap, installFakeDesktopShell, shellCalls } from './support/fakeDesktopShell.ts'
import { makeHistoryCover } from '../src/store/testing/studioFixtures.ts'

// Keys across the canvas, the dialogs and the lightbox, in the page the studio's window runs: a
// key that a dialog or the lightbox answers goes no further, focus stays inside the layer on top,
// and once the layer is gone the canvas has its keys back.

const kCover = makeHistoryCover('his_1', {
  projectIdSnapshot: 'proj_desktop',
  projectNameSnapshot: '默认爆款封面画布',
  titleSnapshot: '春季新品',
  localFilePath: '/builtin/templates/tpl_cutout_002.webp',
})

async function openStudio(page: Page): Promise<void> {
  await page.setViewportSize({ width: 1280, height: 800 })
  await installFakeDesktopShell(page, {
    bootstrap: desktopBootstrap(),
    replies: { list_history_covers: [kCover] },
  })
  await page.goto('/')
  await expect(card(page)).toBeVisible()
}

const card = (page: Page) => page.locator('.react-flow__node[data-id="gen_demo_01"]')
const dialog = (page: Page) => page.getByRole('dialog')

async function selectCard(page: Page): Promise<void> {
  await card(page).click({ position: { x: 60, y: 18 } })
  await expect(card(page)).toHaveClass(/selected/)
}

// Where the focus is: inside the open layer, or the element it rests on.
function focusInsideDialog(page: Page): Promise<boolean> {
  return page.evaluate(() => {
    const layers = document.querySelectorAll('[role="dialog"]')
    const top = layers[layers.length - 1]
    return top !== undefined && top.contains(document.activeElement)
  })
}

test('the delete confirmation: Escape cancels and keeps the selection, a focused 取消 takes Enter, Enter confirms', async ({ page }) => {
  await openStudio(page)
  await selectCard(page)
  await page.keyboard.press('Delete')
  await expect(dialog(page)).toHaveAccessibleName('确认删除生成器卡？')
  expect(await focusInsideDialog(page)).toBe(true)

  await page.keyboard.press('Escape')
  await expect(dialog(page)).toHaveCount(0)
  // The Escape was the dialog's: the canvas kept its selection.
  await expect(card(page)).toHaveClass(/selected/)

  await page.keyboard.press('Delete')
  await page.keyboard.press('Tab')
  await page.keyboard.press('Tab')
  await expect(page.getByRole('button', { name: '取消', exact: true })).toBeFocused()
  await page.keyboard.press('Enter')
  await expect(dialog(page)).toHaveCount(0)
  expect(await shellCalls(page, 'delete_generator_card')).toEqual([])

  await page.keyboard.press('Delete')
  await page.keyboard.press('Enter')
  await expect(card(page)).toHaveCount(0)
  expect((await shellCalls(page, 'delete_generator_card')).map((call) => call.args)).toEqual([{ cardId: 'gen_demo_01' }])
  await expect(page.getByRole('status').filter({ hasText: '已删除生成器卡（历史成片库中的原图不会受影响）' })).toBeVisible()
})

test('the lightbox takes Escape for itself; the next Escape reaches the canvas', async ({ page }) => {
  await openStudio(page)
  await selectCard(page)
  await page.getByRole('button', { name: '历史成片' }).click()
  await page.getByRole('img', { name: '春季新品' }).click()
  const lightbox = page.getByRole('dialog', { name: '高清封面大图预览' })
  await expect(lightbox).toBeFocused()
  await page.keyboard.press('Delete')
  await expect(page.getByRole('dialog')).toHaveCount(1)

  await page.keyboard.press('Escape')
  await expect(lightbox).toHaveCount(0)
  await expect(card(page)).toHaveClass(/selected/)
  await page.keyboard.press('Escape')
  await expect(card(page)).not.toHaveClass(/selected/)
})

test('on a maximised canvas the lightbox closes on Escape and the canvas stays maximised until the next one', async ({ page }) => {
  await openStudio(page)
  // An image card, dropped onto the canvas as a file.
  await page.evaluate(() => {
    const data = new DataTransfer()
    data.items.add(new File([new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10])], 'cover.png', { type: 'image/png' }))
    const target = document.elementFromPoint(1100, 650)!
    for (const type of ['dragenter', 'dragover', 'drop']) {
      target.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, clientX: 1100, clientY: 650, dataTransfer: data }))
    }
  })
  const imageCard = page.locator('.react-flow__node-imageCard')
  await expect(imageCard).toBeVisible()
  await page.getByRole('button', { name: '最大化无限画布' }).click()
  await expect(page.getByRole('banner')).toHaveCount(0)

  await imageCard.hover()
  await page.getByRole('button', { name: '放大查看原图' }).click()
  const lightbox = page.getByRole('dialog', { name: '高清封面大图预览' })
  await expect(lightbox).toBeFocused()
  await page.keyboard.press('Escape')
  await expect(lightbox).toHaveCount(0)
  await expect(page.getByRole('banner')).toHaveCount(0)
  await page.keyboard.press('Escape')
  await expect(page.getByRole('banner')).toBeVisible()
})

test('the API key dialog keeps typed spaces and the text of a dialog closed with Escape', async ({ page }) => {
  await openStudio(page)
  await page.getByRole('button', { name: '配置 Kie 算力 Key' }).click()
  const input = page.getByPlaceholder('粘贴你的 Kie.ai Bearer API Key…')
  await expect(input).toBeFocused()
  await page.keyboard.type('sk live 42')
  await expect(input).toHaveValue('sk live 42')
  await page.keyboard.press('Escape')
  await expect(dialog(page)).toHaveCount(0)
  await page.getByRole('button', { name: '配置 Kie 算力 Key' }).click()
  await expect(input).toHaveValue('sk live 42')
  await expect(input).toBeFocused()
})

test('Tab and Shift+Tab stay inside the settings dialog, and the focus goes back to 设置 when it closes', async ({ page }) => {
  await openStudio(page)
  const settingsButton = page.getByRole('button', { name: '设置' })
  await settingsButton.focus()
  await page.keyboard.press('Enter')
  await expect(dialog(page)).toHaveAccessibleName('系统设置 · 国内网络')
  const visited = new Set<string>()
  for (const key of [...Array(14).fill('Tab'), ...Array(14).fill('Shift+Tab')]) {
    await page.keyboard.press(key)
    expect(await focusInsideDialog(page), key).toBe(true)
    visited.add(await page.evaluate(() => (document.activeElement as HTMLElement).innerText || document.activeElement!.getAttribute('aria-label') || ''))
  }
  expect([...visited]).toEqual(expect.arrayContaining(['测试 Kie.ai 连通性', '强制直连', '选择文件夹', '检查更新', '关闭设置窗口']))
  await page.keyboard.press('Escape')
  await expect(dialog(page)).toHaveCount(0)
  await expect(settingsButton).toBeFocused()
})
