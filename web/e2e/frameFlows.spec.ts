import { expect, test, type Page } from '@playwright/test'
import { desktopBootstrap, installFakeDesktopShell, shellCalls, type FakeShellOptions } from './support/fakeDesktopShell.ts'

// Flows of the desktop page against the stand-in shell: typing a proxy address while every save
// takes its time, the silent update check and an install that reports its progress and fails, and
// a start-up that fails and is retried.

async function openStudio(page: Page, options: Partial<FakeShellOptions> = {}): Promise<void> {
  await page.setViewportSize({ width: 1280, height: 800 })
  await installFakeDesktopShell(page, { bootstrap: desktopBootstrap(), ...options })
  await page.goto('/')
}

const kSlowSaveMs = 700

test('typing a proxy address while saves are slow loses no keystroke, and the last save carries the whole address', async ({ page }) => {
  await openStudio(page, {
    bootstrap: desktopBootstrap({ settings: { ...desktopBootstrap().settings, proxyMode: 'manual', manualProxyUrl: '' } }),
    delays: { save_app_settings: kSlowSaveMs },
  })
  await page.getByRole('button', { name: '设置' }).click()
  const field = page.getByRole('textbox', { name: '手动本地代理地址' })
  await field.click()

  const address = 'socks5://127.0.0.1:10808'
  // Pauses longer than the quiet time start saves while typing goes on.
  for (const part of ['socks5://', '127.0.0.1', ':10808']) {
    await page.keyboard.type(part, { delay: 35 })
    await expect(field).toHaveValue(address.slice(0, address.indexOf(part) + part.length))
    await page.waitForTimeout(450)
  }
  await expect(field).toHaveValue(address)
  await expect.poll(async () => (await shellCalls(page, 'save_app_settings')).at(-1)?.args, { timeout: 5000 }).toMatchObject({
    settings: { proxyMode: 'manual', manualProxyUrl: address },
  })
  const saves = await shellCalls(page, 'save_app_settings')
  // One save at a time: each went out only after the one before it was answered.
  for (let i = 1; i < saves.length; i++) expect(saves[i].at - saves[i - 1].at).toBeGreaterThanOrEqual(kSlowSaveMs - 20)
  expect(saves.length).toBeLessThanOrEqual(4)
  await page.waitForTimeout(kSlowSaveMs + 200)
  await expect(field).toHaveValue(address)

  // The test probes with the address as typed, and the field shows the stored one once left.
  await page.getByRole('button', { name: '测试 Kie.ai 连通性' }).click()
  const [probe] = await shellCalls(page, 'test_network_connectivity')
  expect(probe.args).toEqual({ network: { proxyMode: 'manual', manualProxyUrl: address } })
  await expect(page.getByText('连接正常（80 ms）')).toBeVisible()
  await expect(field).toHaveValue(address)
})

test('the silent check after start-up shows the update chip; an install shows its progress and can be tried again', async ({ page }) => {
  await openStudio(page, {
    replies: {
      'plugin:updater|check': { rid: 7, currentVersion: '0.1.2', version: '0.2.0', body: '修复导出问题\n新增批量导出', date: null },
    },
    failures: { 'plugin:updater|download_and_install': { code: 'UPDATE_FAILED', message: '签名校验失败' } },
    delays: { 'plugin:updater|download_and_install': 1500 },
  })
  const chip = page.getByRole('button', { name: '更新 v0.2.0' })
  await expect(chip).toBeVisible({ timeout: 6000 })
  await expect(chip).toHaveAttribute('title', '发现新版本 v0.2.0，点击打开更新面板')
  await chip.click()
  const section = page.getByRole('region', { name: '软件版本与自动更新（当前 v0.1.2）' })
  await expect(section.getByText('发现新版本 v0.2.0')).toBeVisible()
  await expect(section.getByText('修复导出问题')).toBeVisible()

  await section.getByRole('button', { name: '立即下载并重启更新' }).click()
  await expect(section.getByRole('button', { name: '正在下载更新 0%…' })).toBeDisabled()
  await expect(section.getByRole('button', { name: '检查更新' })).toBeDisabled()
  await page.evaluate(() => {
    window.__fakeShell.emit('lumacrest://update-progress', { event: 'Started', contentLength: 1000 })
    window.__fakeShell.emit('lumacrest://update-progress', { event: 'Progress', chunkLength: 500 })
  })
  await expect(section.getByRole('button', { name: '正在下载更新 50%…' })).toBeVisible()
  const fill = section.getByRole('progressbar').locator('div')
  await expect.poll(() => fill.evaluate((element) => element.style.width)).toBe('50%')

  await expect(page.getByRole('status').filter({ hasText: '自动更新失败：签名校验失败' })).toBeVisible()
  await expect(section.getByRole('button', { name: '立即下载并重启更新' })).toBeEnabled()
  await expect(section.getByRole('progressbar')).toHaveCount(0)
  expect((await shellCalls(page, 'plugin:updater|download_and_install')).map((call) => call.args)).toEqual([{ rid: 7 }])
})

test('an update without a known size stands at 35 % and says so', async ({ page }) => {
  await openStudio(page, {
    replies: { 'plugin:updater|check': { rid: 3, currentVersion: '0.1.2', version: '0.2.1', body: '', date: null } },
    delays: { 'plugin:updater|download_and_install': 60_000 },
  })
  await page.getByRole('button', { name: '设置' }).click()
  await page.getByRole('button', { name: '检查更新' }).click()
  await page.getByRole('button', { name: '立即下载并重启更新' }).click()
  await page.evaluate(() => {
    window.__fakeShell.emit('lumacrest://update-progress', { event: 'Started', contentLength: null })
    window.__fakeShell.emit('lumacrest://update-progress', { event: 'Progress', chunkLength: 4096 })
  })
  await expect(page.getByRole('button', { name: '正在下载更新…' })).toBeDisabled()
  const fill = page.getByRole('progressbar').locator('div')
  await expect.poll(() => fill.evaluate((element) => element.style.width)).toBe('35%')
})

test('a failed start-up shows the error screen, and a retry that succeeds shows the studio without the old message', async ({ page }) => {
  await openStudio(page, { failures: { bootstrap_studio: { code: 'STORAGE_ERROR', message: '数据库文件已损坏，无法打开工作区' } } })
  await expect(page.getByText('OOPS!')).toBeVisible()
  await expect(page.getByRole('heading', { name: '初始化工作台失败' })).toBeVisible()
  await expect(page.getByText('数据库文件已损坏，无法打开工作区')).toBeVisible()
  await expect(page.getByRole('status')).toHaveCount(0)
  await page.screenshot({ path: test.info().outputPath('error-screen.png') })

  await page.evaluate(() => {
    window.__fakeShell.clearFailure('bootstrap_studio')
    window.__fakeShell.setDelay('bootstrap_studio', 400)
  })
  await page.getByRole('button', { name: '重新加载工作台' }).click()
  await expect(page.getByText('⚡ 正在加载 Lumacrest 本地画布工作台…')).toBeVisible()
  await expect(page.getByRole('banner')).toBeVisible()
  await expect(page.getByText('数据库文件已损坏，无法打开工作区')).toHaveCount(0)
  expect(await shellCalls(page, 'bootstrap_studio')).toHaveLength(2)
})
