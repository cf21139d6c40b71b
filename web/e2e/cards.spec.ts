import { expect, test, type Locator, type Page } from '@playwright/test'
import { openStudioPage, setTheme } from './support/studioPage.ts'

// The page in preview mode: the demo project holds one generator card (persona workflow, titles
// "如何用数据讲好你的故事" / "分享20个常用数据动态图", ratios 3:4 and 16:9). After a key is saved,
// a dispatch gives one running result card per ratio, each succeeded 450 ms later.

const kMainTitle = '输入主标题（继承原模板字体配色/底框，底部主题图标动态更新）'
const kSubTitle = '选填副标题（留空则自动擦除原模板多余副标题与底条）'

function generatorCard(page: Page): Locator {
  return page.locator('[data-drop-zone="generator-ref"]').first()
}

function resultCards(page: Page): Locator {
  return page.locator('.pop-card-result')
}

async function openStudio(page: Page): Promise<void> {
  await page.setViewportSize({ width: 1600, height: 1100 })
  await openStudioPage(page)
  await expect(generatorCard(page)).toBeVisible()
}

// Replaces the open snapshot with what the preview backend has stored, without moving focus (a
// click through the element, not the pointer): the card then shows its stored texts wherever no
// composition holds them.
async function reloadStoredCards(page: Page): Promise<void> {
  await page.getByRole('button', { name: '一键整理布局' }).evaluate((button) => (button as HTMLButtonElement).click())
  await expect(page.getByText('已自动整理画布节点排版').last()).toBeVisible()
}

// Opens a new project and then the demo project again: its card is drawn afresh from what the
// preview backend stored.
async function reopenDemoProject(page: Page): Promise<void> {
  await page.getByRole('button', { name: '画布工程' }).click()
  await page.getByPlaceholder('新选题/账号画布名称…').fill('临时画布')
  await page.getByPlaceholder('新选题/账号画布名称…').press('Enter')
  await expect(page.getByText('已创建画布工程「临时画布」')).toBeVisible()
  await expect(generatorCard(page)).toHaveCount(0)
  await page.getByText('默认爆款封面画布', { exact: true }).last().click()
  await expect(generatorCard(page)).toBeVisible()
}

async function dispatchWithKey(page: Page): Promise<void> {
  const cta = generatorCard(page).getByRole('button', { name: /立即生成/ })
  await cta.click()
  await page.getByLabel('Kie.ai API Key').fill('kie-test-key-0123456789')
  await page.getByRole('button', { name: '验证并保存 Key' }).click()
  await expect(page.getByLabel('Kie.ai API Key')).toBeHidden()
  await cta.click()
}

async function topLeft(locator: Locator): Promise<{ x: number; y: number }> {
  const box = (await locator.boundingBox())!
  return { x: Math.round(box.x), y: Math.round(box.y) }
}

async function drag(page: Page, from: Locator, dx: number, dy: number): Promise<void> {
  const box = (await from.boundingBox())!
  const start = { x: box.x + Math.min(20, box.width / 2), y: box.y + box.height / 2 }
  await page.mouse.move(start.x, start.y)
  await page.mouse.down()
  await page.mouse.move(start.x + dx, start.y + dy, { steps: 10 })
  await page.mouse.up()
}

test.describe('generator card in the browser', () => {
  test('input-method composition: live matching while composing, the final value stored at its end', async ({ page }) => {
    await openStudio(page)
    const card = generatorCard(page)
    const sub = card.getByPlaceholder(kSubTitle)
    await sub.click()
    await page.keyboard.press('End')

    const cdp = await page.context().newCDPSession(page)
    await cdp.send('Input.imeSetComposition', { text: 'dou', selectionStart: 3, selectionEnd: 3 })
    await expect(sub).toHaveValue('分享20个常用数据动态图dou')
    await cdp.send('Input.imeSetComposition', { text: '豆包', selectionStart: 2, selectionEnd: 2 })
    await expect(sub).toHaveValue('分享20个常用数据动态图豆包')
    // Matching follows the live text, composition included.
    await expect(card.getByText('自动带 豆包 Logo')).toBeVisible()

    // A snapshot that arrives mid-composition leaves what is being typed alone.
    await reloadStoredCards(page)
    await expect(sub).toHaveValue('分享20个常用数据动态图豆包')
    await expect(sub).toBeFocused()

    await cdp.send('Input.insertText', { text: '豆包' })
    await expect(sub).toHaveValue('分享20个常用数据动态图豆包')
    await expect(sub).toBeFocused()
    await reopenDemoProject(page)
    await expect(generatorCard(page).getByPlaceholder(kSubTitle)).toHaveValue('分享20个常用数据动态图豆包')
    await expect(generatorCard(page).getByText('自动带 豆包 Logo')).toBeVisible()
  })

  test('typing is stored when the field loses focus', async ({ page }) => {
    await openStudio(page)
    const main = generatorCard(page).getByPlaceholder(kMainTitle)
    await main.click()
    await page.keyboard.press('End')
    await page.keyboard.type('！')
    await generatorCard(page).getByPlaceholder(kSubTitle).click()
    await reopenDemoProject(page)
    await expect(generatorCard(page).getByPlaceholder(kMainTitle)).toHaveValue('如何用数据讲好你的故事！')
  })

  test('a click on the reference slot focuses it, and a pasted image there replaces the reference', async ({ page, context }) => {
    await context.grantPermissions(['clipboard-read', 'clipboard-write'])
    await openStudio(page)
    const card = generatorCard(page)
    const slot = card.getByLabel('参考封面槽位（支持粘贴图片）')
    await slot.click({ position: { x: 200, y: 10 } })
    await expect(slot).toBeFocused()
    // The focus shadow eases in, so read it once the transition has finished.
    await expect.poll(() => slot.evaluate((element) => getComputedStyle(element).boxShadow)).toContain('3px 3px 0px')

    await writeImageToClipboard(page)
    await page.keyboard.press('Control+V')
    await expect(card.getByText('剪贴板粘贴参考图')).toBeVisible()
    await expect(card.getByRole('img', { name: '参考封面' })).toHaveAttribute('src', /^data:image\/png;base64,/)
    await expect(page.getByText('已粘贴剪贴板图片作为参考封面')).toBeVisible()
  })

  test('an image pasted into the focused title replaces the reference and inserts no text; text pastes as text', async ({ page, context }) => {
    await context.grantPermissions(['clipboard-read', 'clipboard-write'])
    await openStudio(page)
    const card = generatorCard(page)
    const main = card.getByPlaceholder(kMainTitle)
    await main.click()
    await page.keyboard.press('End')

    await writeImageToClipboard(page)
    await page.keyboard.press('Control+V')
    await expect(card.getByText('剪贴板粘贴参考图')).toBeVisible()
    await expect(main).toHaveValue('如何用数据讲好你的故事')
    await expect(main).toBeFocused()

    await page.evaluate(() => navigator.clipboard.writeText('（上）'))
    await page.keyboard.press('Control+V')
    await expect(main).toHaveValue('如何用数据讲好你的故事（上）')
  })

  test('the logo picker closes on a press outside its header row, not on one inside it, and keeps the wheel', async ({ page }) => {
    await openStudio(page)
    const card = generatorCard(page)
    const toggle = card.getByRole('button', { name: '从产品Logo库添加到卡片' })
    const panel = page.getByRole('dialog', { name: '产品Logo选择面板' })
    const zoomText = page.getByRole('button', { name: '重置缩放比例为100%' })

    await toggle.click()
    await expect(panel).toBeVisible()
    await panel.getByLabel('搜索库内产品Logo').click()
    await expect(panel).toBeVisible()
    await expect(panel.getByLabel('搜索库内产品Logo')).toBeFocused()

    // The wheel scrolls the list and leaves the view alone.
    const before = await zoomText.textContent()
    const list = panel.locator('.overflow-y-auto')
    const box = (await list.boundingBox())!
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2)
    await page.mouse.wheel(0, 300)
    await expect.poll(() => list.evaluate((element) => element.scrollTop)).toBeGreaterThan(0)
    expect(await zoomText.textContent()).toBe(before)

    // A press on empty canvas (which the canvas keeps to itself) closes the panel.
    await page.mouse.click(1300, 300)
    await expect(panel).toBeHidden()

    await toggle.click()
    await expect(panel).toBeVisible()
    await card.getByPlaceholder(kMainTitle).click()
    await expect(panel).toBeHidden()

    await toggle.click()
    await page.keyboard.press('Escape')
    await expect(panel).toBeHidden()
  })

  test('a ticked library logo shows as a chip; the picker ticks follow', async ({ page }) => {
    await openStudio(page)
    const card = generatorCard(page)
    await card.getByRole('button', { name: '从产品Logo库添加到卡片' }).click()
    const panel = page.getByRole('dialog', { name: '产品Logo选择面板' })
    await panel.getByLabel('搜索库内产品Logo').fill('feishu')
    const item = panel.getByRole('checkbox', { name: '选择产品Logo 飞书' })
    await item.click()
    await expect(item).toHaveAttribute('aria-checked', 'true')
    await expect(card.getByText('已选 飞书 Logo')).toBeVisible()
    await expect(card.getByRole('button', { name: '从产品Logo库添加到卡片' })).toHaveText('+选库内Logo (1)')
  })

  test('controls never drag the card; its header does', async ({ page }) => {
    await openStudio(page)
    const card = generatorCard(page)
    const start = await topLeft(card)
    for (const control of [
      card.getByPlaceholder(kMainTitle),
      card.getByRole('combobox', { name: '选择生图模型' }),
      card.getByRole('button', { name: '删除此生成器卡' }),
    ]) {
      await drag(page, control, 80, 40)
      expect(await topLeft(card)).toEqual(start)
    }
    await page.keyboard.press('Escape')
    await drag(page, card.getByText('封面生成器卡', { exact: true }), 80, 40)
    const moved = await topLeft(card)
    expect(moved.x).toBeGreaterThan(start.x + 40)
  })

  test('a click on the delete button queues the card without selecting it', async ({ page }) => {
    await openStudio(page)
    await generatorCard(page).getByRole('button', { name: '删除此生成器卡' }).click()
    await expect(page.getByText('如何用数据讲好你的故事').last()).toBeVisible()
    await expect(page.locator('.react-flow__node.selected')).toHaveCount(0)
  })
})

test.describe('result cards in the browser', () => {
  test('a dispatch shows running cards, then finished covers with hover controls and delivery', async ({ page, context }) => {
    await context.grantPermissions(['clipboard-read', 'clipboard-write'])
    await openStudio(page)
    await dispatchWithKey(page)
    await expect(resultCards(page)).toHaveCount(2)
    await expect(page.getByText('已并发提交 2 个尺寸生图任务（2K）')).toBeVisible()
    await expect(page.getByText('BOOM! 成片')).toHaveCount(2)

    const result = resultCards(page).first()
    const zoom = result.getByRole('button', { name: '放大查看高清封面' })
    const strip = result.getByTitle('按住此条可将封面直接拖进剪映 / 微信 / 文件管理器')
    await expect(zoom).toBeHidden()
    await result.getByRole('img', { name: /^封面 / }).hover()
    await expect(zoom).toBeVisible()
    await expect(strip).toBeVisible()
    // Moving onto the zoom button stays over the image.
    await zoom.hover()
    await expect(strip).toBeVisible()
    await page.mouse.move(1500, 300)
    await expect(zoom).toBeHidden()

    await result.getByRole('img', { name: /^封面 / }).hover()
    await zoom.click()
    await expect(page.getByRole('dialog', { name: '高清封面大图预览' })).toBeVisible()
    await expect(page.locator('.react-flow__node-resultCard.selected')).toHaveCount(0)
    await page.getByRole('button', { name: '关闭大图预览' }).click()

    const download = page.waitForEvent('download')
    await result.getByRole('button', { name: '另存为' }).click()
    expect((await download).suggestedFilename()).toMatch(/^如何用数据讲好你的故事_(3x4|16x9)_\d{6}\.webp$/)
    await expect(page.getByText('高清封面已另存到本地')).toBeVisible()

    await result.getByRole('button', { name: '复制图片' }).click()
    await expect(page.getByText('已复制高清封面到系统剪贴板，可直接 Cmd/Ctrl+V 粘贴')).toBeVisible()

    await result.getByRole('button', { name: '作为参考图继续生成' }).click()
    await expect(page.getByText('已基于该结果图向右派生精修生成器卡')).toBeVisible()
    await expect(page.getByText('衍生精修', { exact: true }).first()).toBeVisible()
  })

  test('dragging the strip outside the desktop studio leaves the card where it is', async ({ page }) => {
    await openStudio(page)
    await dispatchWithKey(page)
    await expect(page.getByText('BOOM! 成片')).toHaveCount(2)
    const result = resultCards(page).first()
    const start = await topLeft(result)
    await result.getByRole('img', { name: /^封面 / }).hover()
    await drag(page, result.getByTitle('按住此条可将封面直接拖进剪映 / 微信 / 文件管理器'), 90, 60)
    expect(await topLeft(result)).toEqual(start)
  })
})

test.describe('image cards in the browser', () => {
  test('a dropped image shows its size on hover and no drag tag outside the desktop studio', async ({ page }) => {
    await openStudio(page)
    await dropPngOnCanvas(page, '产品截图.png')
    const card = page.locator('.pop-card-image')
    await expect(card).toHaveCount(1)
    const image = card.getByRole('img', { name: '产品截图' })
    await image.hover()
    await expect(card.getByText('900 × 1200')).toBeVisible()
    await expect(card.getByRole('button', { name: '放大查看原图' })).toBeVisible()
    await expect(card.getByText('拖出原图')).toHaveCount(0)
    await page.mouse.move(1500, 200)
    await expect(card.getByRole('button', { name: '放大查看原图' })).toBeHidden()
  })
})

test('the cards in both themes', async ({ page }) => {
  await openStudio(page)
  await dispatchWithKey(page)
  await expect(page.getByText('BOOM! 成片')).toHaveCount(2)
  await dropPngOnCanvas(page, '产品截图.png')
  await expect(page.locator('.pop-card-image')).toHaveCount(1)
  await generatorCard(page).getByPlaceholder(kSubTitle).fill('豆包 新品')
  for (const theme of ['light', 'dark'] as const) {
    await setTheme(page, theme)
    await page.waitForTimeout(300)
    await resultCards(page).first().getByRole('img', { name: /^封面 / }).hover()
    await page.screenshot({ path: `test-results/cards-${theme}.png` })
    await generatorCard(page).getByRole('button', { name: '从产品Logo库添加到卡片' }).click()
    await generatorCard(page).screenshot({ path: `test-results/generator-card-${theme}.png` })
    await page.keyboard.press('Escape')
  }
})

// A 16 x 12 PNG on the system clipboard, as a screenshot tool leaves it.
async function writeImageToClipboard(page: Page): Promise<void> {
  await page.evaluate(async () => {
    const canvas = document.createElement('canvas')
    canvas.width = 16
    canvas.height = 12
    const context = canvas.getContext('2d')!
    context.fillStyle = '#ff2e63'
    context.fillRect(0, 0, 16, 12)
    const blob = await new Promise<Blob>((resolve) => canvas.toBlob((b) => resolve(b!), 'image/png'))
    await navigator.clipboard.write([new ClipboardItem({ 'image/png': blob })])
  })
}

// Drops a 16 x 12 PNG from outside the page onto empty canvas.
async function dropPngOnCanvas(page: Page, name: string): Promise<void> {
  await page.evaluate(async (fileName) => {
    const canvas = document.createElement('canvas')
    canvas.width = 16
    canvas.height = 12
    canvas.getContext('2d')!.fillRect(0, 0, 16, 12)
    const blob = await new Promise<Blob>((resolve) => canvas.toBlob((b) => resolve(b!), 'image/png'))
    const data = new DataTransfer()
    data.items.add(new File([blob], fileName, { type: 'image/png' }))
    const target = document.elementFromPoint(1300, 650)!
    for (const type of ['dragenter', 'dragover', 'drop']) {
      target.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: data, clientX: 1300, clientY: 650 }))
    }
  }, name)
}
