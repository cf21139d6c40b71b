import { expect, test, type Page } from '@playwright/test'
import { openCanvasHarness } from './support/canvasHarness.ts'
import { cardNode, openProject, selectedIds } from './support/canvasPage.ts'

// gen_1 with res_1_1 and res_1_2, gen_2 with res_2_1 and res_2_2, and one image card.
const kProject = {
  projectId: 'proj_keys',
  generators: 2,
  resultsPerGenerator: 2,
  images: 1,
  columns: 1,
  viewport: { x: 40, y: 40, zoom: 0.6 },
}
const kAllCards = ['gen_1', 'gen_2', 'imgcard_1', 'res_1_1', 'res_1_2', 'res_2_1', 'res_2_2']

async function open(page: Page): Promise<void> {
  await openCanvasHarness(page, { cards: 'stand-in' })
  await openProject(page, kProject)
}

async function click(page: Page, id: string, modifiers: ('Control' | 'Shift')[] = []): Promise<void> {
  await cardNode(page, id).locator('strong').click({ modifiers })
}

function pendingTargets(page: Page) {
  return page.evaluate(() => window.canvasHarness.store().pendingDeleteTargets)
}

test('Ctrl+A and Cmd+A select every card; Escape clears the selection', async ({ page }) => {
  await open(page)
  for (const shortcut of ['Control+a', 'Meta+A']) {
    await page.keyboard.press(shortcut)
    expect((await selectedIds(page)).sort(), shortcut).toEqual(kAllCards)
    await page.keyboard.press('Escape')
    expect(await selectedIds(page), shortcut).toEqual([])
  }
})

test('Delete queues the selected cards in canvas order with their labels; the dialog takes Escape', async ({ page }) => {
  await open(page)
  await click(page, 'res_1_2')
  await click(page, 'gen_1', ['Control'])
  await click(page, 'res_1_1', ['Shift'])
  await expect(page.getByRole('toolbar', { name: '已框选卡片批量操作栏' })).toContainText(
    '已选中 3 张卡片（生成卡 1 · 结果卡 2）',
  )
  await page.keyboard.press('Delete')
  expect(await pendingTargets(page)).toEqual([
    { id: 'gen_1', kind: 'generator', label: '封面 1' },
    { id: 'res_1_1', kind: 'result', label: '封面 1 (3:4 · 第1批)' },
    { id: 'res_1_2', kind: 'result', label: '封面 1 (3:4 · 第1批)' },
  ])
  const dialog = page.getByRole('dialog', { name: '删除确认' })
  await expect(dialog).toBeFocused()

  // The dialog closes itself on Escape; the canvas must not also clear the selection.
  await page.keyboard.press('Escape')
  await expect(dialog).toHaveCount(0)
  expect((await selectedIds(page)).sort()).toEqual(['gen_1', 'res_1_1', 'res_1_2'])

  await page.keyboard.press('Backspace')
  expect(await pendingTargets(page)).toHaveLength(3)
})

test('Delete and Backspace with nothing selected ask for nothing', async ({ page }) => {
  await open(page)
  await page.keyboard.press('Delete')
  await page.keyboard.press('Backspace')
  expect(await pendingTargets(page)).toEqual([])
})

for (const cover of ['the delete confirmation', 'the lightbox', 'the API key dialog'] as const) {
  test(`with ${cover} open, Delete, Escape and Ctrl+A do nothing on the canvas`, async ({ page }) => {
    await open(page)
    await click(page, 'gen_2')
    await page.evaluate((cover) => {
      const { setStore } = window.canvasHarness
      if (cover === 'the lightbox') setStore({ lightboxImageSrc: '/builtin/app-icon.png' })
      else if (cover === 'the API key dialog') setStore({ kieKeyModalOpen: true })
      else setStore({ pendingDeleteTargets: [{ id: 'gen_9', kind: 'generator', label: '别的卡' }] })
    }, cover)
    // The delete confirmation closes itself on Escape, so Escape comes last.
    for (const key of ['Delete', 'Backspace', 'Control+a', 'Escape']) await page.keyboard.press(key)
    expect(await selectedIds(page)).toEqual(['gen_2'])
    const targets = await pendingTargets(page)
    expect(targets.filter((target) => target.id !== 'gen_9')).toEqual([])
  })
}

test('keys typed into a card field stay in the field', async ({ page }) => {
  await open(page)
  await click(page, 'gen_2')
  const field = page.getByLabel('标题 gen_1')
  await field.click()
  await page.keyboard.press('End')
  await page.keyboard.press('Backspace')
  await expect(field).toHaveValue('封面 ')
  await page.keyboard.press('Control+a')
  expect(await field.evaluate((input: HTMLInputElement) => [input.selectionStart, input.selectionEnd])).toEqual([0, 3])
  await page.keyboard.press('Delete')
  await expect(field).toHaveValue('')
  expect(await pendingTargets(page)).toEqual([])
  expect(await selectedIds(page)).not.toEqual(kAllCards)
})

test('Escape while maximized restores the canvas and keeps the selection', async ({ page }) => {
  await open(page)
  await page.getByRole('button', { name: '最大化无限画布' }).click()
  await click(page, 'gen_1')
  await page.keyboard.press('Escape')
  expect(await page.evaluate(() => window.canvasHarness.store().canvasMaximized)).toBe(false)
  expect(await selectedIds(page)).toEqual(['gen_1'])
  await page.keyboard.press('Escape')
  expect(await selectedIds(page)).toEqual([])
})

test('the selection toolbar deletes through the confirmation and clears the selection', async ({ page }) => {
  await open(page)
  await click(page, 'imgcard_1')
  const toolbar = page.getByRole('toolbar', { name: '已框选卡片批量操作栏' })
  await expect(toolbar).toContainText('已选中 1 张卡片（图片卡 1）')
  await toolbar.getByRole('button', { name: '批量删除已选卡片' }).click()
  expect(await pendingTargets(page)).toEqual([{ id: 'imgcard_1', kind: 'image', label: '图片 1' }])
  await page.getByRole('dialog', { name: '删除确认' }).press('Escape')

  await toolbar.getByRole('button', { name: '取消选中卡片' }).click()
  expect(await selectedIds(page)).toEqual([])
  await expect(toolbar).toHaveCount(0)
})

test('in select mode "全选" selects every card, and shows only while there are cards', async ({ page }) => {
  await open(page)
  const selectAll = page.getByRole('button', { name: '全选画布卡片' })
  await expect(selectAll).toHaveCount(0)
  await page.getByRole('button', { name: '拉框框选模式' }).click()
  await selectAll.click()
  expect((await selectedIds(page)).sort()).toEqual(kAllCards)
  await openProject(page, { projectId: 'proj_empty', generators: 0 })
  await expect(selectAll).toHaveCount(0)
})
