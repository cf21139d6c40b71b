import { expect, test, type Page } from '@playwright/test'
import { desktopBootstrap, installFakeDesktopShell, shellCalls } from './support/fakeDesktopShell.ts'
import { generatedCovers, kHistoryProjects } from './support/historyCovers.ts'
import { drawerPanel, railTab } from './support/libraryPage.ts'
import { setTheme, type Theme } from './support/studioPage.ts'

// The history drawer in desktop mode, on a stand-in for the studio's page interface.

const argsOf = async (page: Page, cmd: string) => (await shellCalls(page, cmd)).map((call) => call.args)

test.beforeEach(async ({ page }) => {
  await installFakeDesktopShell(page, {
    bootstrap: desktopBootstrap({ projects: kHistoryProjects }),
    historyCovers: generatedCovers(40),
  })
  await page.goto('/')
  await railTab(page, '历史成片').click()
  await expect(page.getByRole('heading', { name: '本地历史成片库' })).toBeVisible()
})

const entries = (page: Page) => drawerPanel(page).getByRole('listitem')

test('opening the drawer lists every cover and draws only its first pages', async ({ page }) => {
  expect(await argsOf(page, 'list_history_covers')).toEqual([{ aspectRatio: null, projectId: null, searchQuery: null }])
  await expect(entries(page).first()).toContainText('封面 39')
  const drawn = await entries(page).count()
  expect(drawn).toBeGreaterThan(0)
  expect(drawn).toBeLessThan(40)

  const list = drawerPanel(page).locator('.overflow-y-auto')
  for (let step = 0; step < 10 && (await entries(page).count()) < 40; step++) {
    await list.evaluate((element) => element.scrollTo(0, element.scrollHeight))
    await page.waitForTimeout(50)
  }
  await expect(entries(page)).toHaveCount(40)
  await expect(entries(page).last()).toContainText('封面 0')
})

test('the search and the filters travel together and the list follows them', async ({ page }) => {
  await page.getByPlaceholder('按标题或工程名搜索…').pressSequentially('封面 1')
  await page.getByRole('button', { name: '16:9', exact: true }).click()
  await page.getByLabel('按画布工程筛选历史记录').selectOption('proj_b')
  expect((await argsOf(page, 'list_history_covers')).at(-1)).toEqual({
    aspectRatio: '16:9',
    projectId: 'proj_b',
    searchQuery: '封面 1',
  })
  // 16:9 covers are those numbered 1 modulo 4, all in the second project: 1, 5, 9, 13, 17, 21, …
  await expect(entries(page)).toHaveText([/封面 17/, /封面 13/, /封面 1(?!\d)/])
})

test('dragging a cover out hands its file to the desktop drag', async ({ page }) => {
  const image = entries(page).first().getByRole('img')
  await image.hover()
  await page.mouse.down()
  const at = (await image.boundingBox())!
  await page.mouse.move(at.x + at.width / 2 + 40, at.y + at.height / 2 + 40, { steps: 4 })
  await page.mouse.up()
  await expect.poll(() => argsOf(page, 'start_cover_native_drag')).toEqual([
    { filePath: '/builtin/templates/tpl_cutout_001.webp' },
  ])
})

for (const theme of ['light', 'dark'] as Theme[]) {
  test(`the history drawer in the ${theme} theme`, async ({ page }) => {
    await setTheme(page, theme)
    await entries(page).nth(1).getByRole('button', { name: '删除历史记录' }).click()
    await page.waitForTimeout(200)
    await page.screenshot({ path: test.info().outputPath(`history-${theme}.png`), clip: { x: 0, y: 0, width: 568, height: 720 } })
  })
}
