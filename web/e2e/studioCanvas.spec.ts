import { expect, test } from '@playwright/test'
import { cardNode, centreOf, dragBy, drawnPosition, drawnViewport } from './support/canvasPage.ts'
import { openStudioPage, setTheme } from './support/studioPage.ts'
import { harnessProject } from './harness/harnessProjects.ts'
import { desktopBootstrap, installFakeDesktopShell } from './support/fakeDesktopShell.ts'

// The page itself, as the preview build serves it: the app root, the rail and the canvas with the
// preview's demo project.

test('the studio opens on the demo project, at its stored view, with the docks and the minimap', async ({ page }) => {
  const problems = await openStudioPage(page)
  await expect(cardNode(page, 'gen_demo_01')).toBeVisible()
  expect(await drawnViewport(page)).toEqual({ x: 40, y: 40, zoom: 0.9 })
  expect(await drawnPosition(page, 'gen_demo_01')).toEqual({ x: 80, y: 80 })
  await expect(page.getByRole('group', { name: '画布左键交互模式切换' })).toBeVisible()
  await expect(page.getByRole('toolbar', { name: '无限画布缩放与全屏控制栏' })).toBeVisible()
  await expect(page.getByLabel('无限画布全局卡片导航小窗口')).toBeVisible()
  await expect(page.getByRole('button', { name: '重置缩放比例为100%' })).toHaveText('90%')
  expect(problems).toEqual({ consoleErrors: [], pageErrors: [] })
})

test('a generator card moves by its header but not from its delete button', async ({ page }) => {
  await openStudioPage(page)
  const card = cardNode(page, 'gen_demo_01')
  await dragBy(page, await centreOf(card.getByRole('button', { name: '删除此生成器卡' })), 120, 60, { steps: 10 })
  expect(await drawnPosition(page, 'gen_demo_01')).toEqual({ x: 80, y: 80 })

  await dragBy(page, await centreOf(card.locator('.lumacrest-drag-handle').getByText('封面生成器卡')), 120, 60, { steps: 10 })
  const moved = await drawnPosition(page, 'gen_demo_01')
  expect(moved.x).toBeGreaterThan(150)
  expect(moved.y).toBeGreaterThan(110)
})

test('"新建空白生成卡" adds a card the backend places; the canvas maximizes without the header and rail', async ({ page }) => {
  await openStudioPage(page)
  await page.getByRole('button', { name: '新建空白生成卡' }).click()
  // The new card may lie outside the view, where the canvas does not draw it; the minimap shows all.
  await expect(page.locator('.react-flow__minimap-node')).toHaveCount(2)

  const canvas = page.locator('[data-drop-zone="infinite-canvas"]')
  const before = await canvas.boundingBox()
  await page.getByRole('button', { name: '最大化无限画布' }).click()
  await expect(page.getByRole('button', { name: '退出全屏画布 (Esc)' })).toBeVisible()
  await expect.poll(async () => (await canvas.boundingBox())?.width).toBe(1280)
  expect((await canvas.boundingBox())!.height).toBe(720)
  expect(before!.width).toBeLessThan(1280)
  await page.keyboard.press('Escape')
  await expect.poll(async () => (await canvas.boundingBox())?.width).toBe(before!.width)
})

for (const theme of ['light', 'dark'] as const) {
  test(`the canvas in the ${theme} theme`, async ({ page }) => {
    await openStudioPage(page)
    await setTheme(page, theme)
    await page.getByRole('button', { name: '拉框框选模式' }).click()
    await cardNode(page, 'gen_demo_01').locator('.lumacrest-drag-handle').click()
    await page.mouse.move(900, 300)
    await expect(page.getByRole('toolbar', { name: '已框选卡片批量操作栏' })).toContainText('已选中 1 张卡片（生成卡 1）')
    await page.screenshot({ path: test.info().outputPath(`canvas-${theme}.png`) })
    const dock = page.getByRole('toolbar', { name: '无限画布缩放与全屏控制栏' })
    const expectedShadow = theme === 'dark' ? 'rgb(255, 225, 53) 4px 4px 0px 0px' : 'rgb(17, 17, 17) 4px 4px 0px 0px'
    await expect(dock).toHaveCSS('box-shadow', expectedShadow)

    // Dock buttons turn yellow under the pointer; the percentage button is the short one.
    const zoomIn = dock.getByRole('button', { name: '放大画布' })
    expect((await zoomIn.boundingBox())!.height).toBe(36)
    expect((await dock.boundingBox())!.width).toBe(40)
    await zoomIn.hover()
    const yellow = await page.evaluate(() => {
      const probe = document.createElement('div')
      probe.style.color = 'var(--pop-yellow)'
      document.body.append(probe)
      const colour = getComputedStyle(probe).color
      probe.remove()
      return colour
    })
    await expect(zoomIn).toHaveCSS('background-color', yellow)
    await expect(zoomIn).toHaveCSS('color', 'rgb(17, 17, 17)')
  })
}

test("a dialog over the canvas holds the running cards' motion still, and closing it lets them move again", async ({ page }) => {
  const snapshot = harnessProject({
    projectId: 'proj_desktop',
    generators: 1,
    resultsPerGenerator: 2,
    running: 1,
    columns: 1,
    viewport: { x: 40, y: 40, zoom: 0.6 },
  })
  await installFakeDesktopShell(page, { bootstrap: desktopBootstrap({ activeProject: snapshot }) })
  await page.goto('/')
  const moving = page.locator('.react-flow__node .lumacrest-shimmer, .react-flow__node .animate-spin, .react-flow__edge.animated path')
  // The shimmer, the spinner and the edge (drawn and hit path) of the one running result card.
  await expect(moving).toHaveCount(4)
  const playStates = async () => [
    ...new Set(await moving.evaluateAll((elements) => elements.map((element) => getComputedStyle(element).animationPlayState))),
  ]

  expect(await playStates()).toEqual(['running'])
  await page.getByRole('button', { name: '设置', exact: true }).click()
  await expect(page.getByRole('dialog')).toBeVisible()
  expect(await playStates()).toEqual(['paused'])
  await page.keyboard.press('Escape')
  await expect(page.getByRole('dialog')).toHaveCount(0)
  expect(await playStates()).toEqual(['running'])
})
