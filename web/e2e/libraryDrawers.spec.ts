import { expect, test, type Page } from '@playwright/test'
import { dragFilesOnto, drawerPanel, openDrawer, railTab } from './support/libraryPage.ts'
import { openStudioPage, setTheme, type Theme } from './support/studioPage.ts'

declare global {
  interface Window {
    templateDrag?: { types: string[]; id: string; effectAllowed: string }
  }
}

const kPng = (name: string, colour = '#ff2e63') => ({ name, type: 'image/png', png: { width: 60, height: 80, colour } })

async function openStudio(page: Page) {
  const problems = await openStudioPage(page)
  await expect(page.getByRole('heading', { name: '精选爆款封面模板库' })).toBeVisible()
  return problems
}

async function box(page: Page, selector: string) {
  return page.locator(selector).first().evaluate((element) => {
    const rect = element.getBoundingClientRect()
    const style = getComputedStyle(element)
    return {
      left: rect.left,
      width: rect.width,
      height: rect.height,
      borderRight: style.borderRightWidth,
      background: style.backgroundColor,
      userSelect: style.userSelect,
      zIndex: style.zIndex,
    }
  })
}

test('the rail and its drawer stand side by side at their widths', async ({ page }) => {
  const problems = await openStudio(page)
  const rail = await box(page, 'nav')
  const drawer = await box(page, 'section')
  expect(rail).toMatchObject({ width: 68, borderRight: '3px', userSelect: 'none', zIndex: '10' })
  expect(drawer).toMatchObject({ left: rail.left + 68, width: 300, borderRight: '3px' })
  expect(drawer.height).toBe(rail.height)
  expect(problems.pageErrors).toEqual([])

  await page.getByRole('button', { name: '完全收起左侧边栏' }).click()
  await expect(page.locator('nav')).toHaveCount(0)
  await page.getByRole('button', { name: '展开左侧模板与工作流栏' }).click()
  await expect(page.getByRole('heading', { name: '精选爆款封面模板库' })).toBeVisible()
})

test('a template tile drags its id onto the canvas and lights no file drop on the way', async ({ page }) => {
  await openStudio(page)
  const cardsBefore = await page.locator('.react-flow__node-generatorCard').count()
  await page.evaluate(() => {
    document.addEventListener('dragstart', (event) => {
      const data = event.dataTransfer!
      window.templateDrag = {
        types: [...data.types],
        id: data.getData('application/lumacrest-template-id'),
        effectAllowed: data.effectAllowed,
      }
    })
  })
  const tile = drawerPanel(page).locator('div[draggable="true"]').first()
  const title = await tile.locator('img').getAttribute('alt')

  await tile.locator('img').hover()
  await page.mouse.down()
  const drawerBox = (await drawerPanel(page).boundingBox())!
  await page.mouse.move(drawerBox.x + 150, drawerBox.y + drawerBox.height - 40, { steps: 5 })
  await expect(page.getByLabel('松手保存到模板库提示')).toHaveCount(0)
  const canvasBox = (await page.locator('.react-flow').boundingBox())!
  await page.mouse.move(canvasBox.x + canvasBox.width / 2, canvasBox.y + canvasBox.height / 2, { steps: 8 })
  await page.mouse.up()

  const drag = await page.evaluate(() => window.templateDrag)
  expect(drag).toMatchObject({ types: ['application/lumacrest-template-id'], effectAllowed: 'copy' })
  expect(drag!.id).toMatch(/^tpl_/)
  const cards = page.locator('.react-flow__node-generatorCard')
  await expect(cards).toHaveCount(cardsBefore + 1)
  await expect(cards.last()).toContainText(title!)
})

test('files dragged onto the templates drawer light it, and images dropped there become templates', async ({ page }) => {
  await openStudio(page)
  const drawer = drawerPanel(page)
  const overlay = page.getByLabel('松手保存到模板库提示')

  await dragFilesOnto(drawer, [kPng('封面草图.png')], 'none')
  await expect(overlay).toBeVisible()
  await expect(overlay).toContainText('目标分组：「默认分组」')
  await expect(railTab(page, '精选模板')).toHaveCSS('border-top-style', 'dashed')
  await dragFilesOnto(drawer, [kPng('封面草图.png')], 'leave')
  await expect(overlay).toHaveCount(0)

  await dragFilesOnto(drawer, [kPng('封面草图.png'), { name: 'notes.txt', type: 'text/plain' }], 'drop')
  await expect(overlay).toHaveCount(0)
  await expect(page.getByRole('status').filter({ hasText: '已保存模板「封面草图」到「默认分组」' })).toBeVisible()
  await expect(drawer.getByRole('button', { name: '封面草图', exact: true })).toBeVisible()

  await dragFilesOnto(drawer, [{ name: 'report.pdf', type: 'application/pdf' }], 'drop')
  await expect(page.getByRole('status').filter({ hasText: '当前仅支持拖入 PNG / JPG / WebP 格式的图片文件' })).toBeVisible()
})

test('images dropped on the templates tab open the templates drawer and go into its group', async ({ page }) => {
  await openStudio(page)
  await openDrawer(page, '产品Logo', /^产品 Logo 图库管理/)
  await dragFilesOnto(railTab(page, '精选模板'), [kPng('标签页拖入.png', '#00d2ff')], 'drop')
  await expect(page.getByRole('heading', { name: '精选爆款封面模板库' })).toBeVisible()
  await expect(drawerPanel(page).getByRole('button', { name: '标签页拖入', exact: true })).toBeVisible()
})

test('several images dropped on the logo list become logos named after their files', async ({ page }) => {
  await openStudio(page)
  await railTab(page, '产品Logo').click()
  const heading = page.getByRole('heading', { name: /^产品 Logo 图库管理（\d+）$/ })
  const before = Number((await heading.textContent())!.match(/（(\d+)）/)![1])
  const list = drawerPanel(page).locator('.overflow-y-auto > div')
  await page.getByLabel('新产品Logo名称', { exact: true }).fill('不会用到')
  await dragFilesOnto(list, [kPng('甲产品.png'), kPng('乙产品.png', '#00c853'), { name: 'a.txt', type: 'text/plain' }], 'drop')
  await expect(heading).toHaveText(`产品 Logo 图库管理（${before + 2}）`)
  await page.getByPlaceholder('搜索产品名或触发词…').fill('产品')
  await expect(drawerPanel(page).getByRole('button', { name: /^编辑产品Logo (甲|乙)产品$/ })).toHaveCount(2)
  await expect(page.getByLabel('新产品Logo名称', { exact: true })).toHaveValue('')
})

const kDrawerTabs = ['精选模板', '产品Logo', '画布工程', '常用人像', '历史成片']

for (const theme of ['light', 'dark'] as Theme[]) {
  test(`the drawers in the ${theme} theme`, async ({ page }) => {
    await openStudio(page)
    await setTheme(page, theme)
    const shot = async (name: string) => {
      await page.waitForTimeout(200)
      await page.screenshot({ path: test.info().outputPath(`library-${theme}-${name}.png`), clip: { x: 0, y: 0, width: 568, height: 720 } })
    }
    for (const [index, label] of kDrawerTabs.entries()) {
      if (index > 0) await railTab(page, label).click()
      await expect(railTab(page, label)).toHaveAttribute('aria-pressed', 'true')
      await shot(String(index))
    }

    // Items in their other states, and the drop overlay.
    await railTab(page, '精选模板').click()
    const drawer = drawerPanel(page)
    await drawer.getByRole('button', { name: '新建模板分组' }).click()
    await drawer.getByRole('button', { name: '删除模板' }).nth(1).click()
    // Last, since a rename field that loses the focus commits and closes.
    await drawer.getByRole('button', { name: '重命名模板' }).first().click()
    await shot('templates-states')
    await dragFilesOnto(drawer, [kPng('a.png')], 'none')
    await shot('templates-drop')
    await dragFilesOnto(drawer, [kPng('a.png')], 'leave')

    await railTab(page, '产品Logo').click()
    await drawer.getByRole('button', { name: /^编辑产品Logo / }).first().click()
    await drawer.getByRole('button', { name: /^删除产品Logo / }).nth(1).click()
    await shot('logos-states')
  })
}
