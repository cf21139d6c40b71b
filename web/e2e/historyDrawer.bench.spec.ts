import { writeFile } from 'node:fs/promises'
import { expect, test } from '@playwright/test'
import type { ShellHost } from '../src/api/shellInterface.ts'
import { desktopBootstrap, installFakeDesktopShell } from './support/fakeDesktopShell.ts'
import { generatedCovers, kHistoryProjects } from './support/historyCovers.ts'
import { drawerPanel, railTab } from './support/libraryPage.ts'

// Time from a keystroke in the history drawer's search to the painted list, on a gallery of
// 10,000 covers: the key event, the store's query through the command client (its reply crossing
// as a JSON text), the drawing of the new list and the next frame's paint.

declare global {
  interface Window {
    searchTiming: Promise<number>
  }
}

const kCovers = 10_000
const kRounds = 8
// Each key changes the first cover listed, so every keystroke shows a new list.
const kKeys: Array<{ key: string; query: string }> = [
  { key: '1', query: '1' },
  { key: '2', query: '12' },
  { key: '3', query: '123' },
  { key: 'Backspace', query: '12' },
  { key: 'Backspace', query: '1' },
  { key: 'Backspace', query: '' },
]

// Tracing takes a snapshot of the document at every action, which would be timed too.
test.use({ trace: 'off' })

test(`keystroke to painted list over ${kCovers} covers`, async ({ page }) => {
  test.setTimeout(120_000)
  await installFakeDesktopShell(page, {
    bootstrap: desktopBootstrap({ projects: kHistoryProjects }),
    historyCovers: generatedCovers(kCovers),
  })
  await page.goto('/')
  await railTab(page, '历史成片').click()
  const entries = drawerPanel(page).getByRole('listitem')
  await expect(entries.first()).toContainText(`封面 ${kCovers - 1}`)
  const search = page.getByPlaceholder('按标题或工程名搜索…')
  await search.focus()

  const samples: number[] = []
  for (let round = 0; round < kRounds; round++) {
    for (const { key, query } of kKeys) {
      // The first title the backend's rule lists for the query: numbers count down from the top.
      let expected = kCovers - 1
      while (query !== '' && !`封面 ${expected}`.includes(query)) expected--
      // Installed and waited for before the key goes out: input events do not queue behind
      // script calls.
      await page.evaluate((expectedTitle) => {
        const input = document.querySelector<HTMLInputElement>('input[placeholder="按标题或工程名搜索…"]')!
        const list = input.closest('section')!
        let start = 0
        const firstTitle = () => list.querySelector('li p')?.textContent
        window.searchTiming = new Promise<number>((resolve) => {
          const observer = new MutationObserver(() => {
            if (start === 0 || firstTitle() !== expectedTitle) return
            observer.disconnect()
            // The frame that shows the new list is painted before the task after its callbacks.
            requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - start), 0))
          })
          observer.observe(list, { childList: true, subtree: true, characterData: true })
        })
        input.addEventListener('keydown', () => (start = performance.now()), { once: true, capture: true })
      }, `封面 ${expected}`)
      await page.keyboard.press(key)
      samples.push(await page.evaluate(() => window.searchTiming))
      await expect(search).toHaveValue(query)
    }
  }

  // Beside it, in the same run: the stand-in backend's own share, the same queries answered
  // through the shell's interface and parsed, with nothing drawn.
  const queryOnly = await page.evaluate(
    async ({ queries, rounds }) => {
      const times: number[] = []
      const shell = (window as ShellHost).__LUMACREST_SHELL__!
      for (let round = 0; round < rounds; round++) {
        for (const searchQuery of queries) {
          const start = performance.now()
          await shell.invoke('list_history_covers', { aspectRatio: 'all', projectId: 'all', searchQuery })
          times.push(performance.now() - start)
        }
      }
      return times
    },
    { queries: kKeys.map((key) => key.query), rounds: kRounds },
  )

  const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]
  const sorted = [...samples].sort((a, b) => a - b)
  const at = (fraction: number) => sorted[Math.min(sorted.length - 1, Math.floor(fraction * sorted.length))]
  const drawn = await entries.count()
  const figures = {
    covers: kCovers,
    keystrokes: samples.length,
    drawnEntries: drawn,
    medianMs: Number(at(0.5).toFixed(1)),
    p95Ms: Number(at(0.95).toFixed(1)),
    maxMs: Number(sorted[sorted.length - 1].toFixed(1)),
    queryOnlyMedianMs: Number(median(queryOnly).toFixed(1)),
  }
  console.log(`history search, keystroke to painted list: ${JSON.stringify(figures)}`)
  test.info().annotations.push({ type: 'figures', description: JSON.stringify(figures) })
  await writeFile(test.info().outputPath('history-search-figures.json'), JSON.stringify({ figures, samples, queryOnly }, null, 2))
  expect(drawn).toBeLessThan(100)
})
