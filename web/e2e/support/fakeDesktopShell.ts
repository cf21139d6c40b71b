import type { Page } from '@playwright/test'
import type { BootstrapPayload, HistoryCover } from '../../src/api/types.ts'
import {
  makeBootstrapPayload,
  makeHistoryCover,
  makeLibrary,
  makeSnapshot,
  makeSummary,
  makeTemplateGroup,
} from '../../src/store/testing/studioFixtures.ts'

// A stand-in for the desktop studio's injected page interface, for suites that need the page in
// desktop mode with more data than the browser preview holds: it answers the start-up payload,
// lists history covers by the backend's filter rule, and records every command it is sent. The
// replies cross as JSON texts, as they do through the real channel.

export interface ShellCall {
  cmd: string
  args: Record<string, unknown>
}

declare global {
  interface Window {
    fakeShellCalls: ShellCall[]
  }
}

const kCoverImages = ['tpl_cutout_001.webp', 'tpl_cutout_002.webp', 'tpl_cutout_003.webp']
const kRatios = ['3:4', '16:9', '9:16', '4:3']

// `count` covers, newest first, titled "封面 {n}" from n = count - 1 down to 0, over two projects.
export function generatedCovers(count: number): HistoryCover[] {
  return Array.from({ length: count }, (_, index) => {
    const number = count - 1 - index
    const project = number % 2 === 0 ? 'proj_a' : 'proj_b'
    return makeHistoryCover(`his_${number}`, {
      titleSnapshot: `封面 ${number}`,
      projectIdSnapshot: project,
      projectNameSnapshot: project === 'proj_a' ? '科技号选题' : '美妆号',
      aspectRatio: kRatios[number % kRatios.length],
      localFilePath: `/builtin/templates/${kCoverImages[number % kCoverImages.length]}`,
      createdAt: 1_764_000_000 + number,
    })
  })
}

export function desktopPayload(): BootstrapPayload {
  return makeBootstrapPayload({
    settings: {
      theme: 'light',
      proxyMode: 'system',
      manualProxyUrl: 'http://127.0.0.1:7890',
      autoExportEnabled: false,
      autoExportDir: '',
      preferredRatios: ['3:4'],
      hasCustomizedRatios: false,
    },
    projects: [makeSummary('proj_a', { name: '科技号选题' }), makeSummary('proj_b', { name: '美妆号' })],
    activeProject: makeSnapshot('proj_a'),
    personas: [],
    productLogos: [],
    templateLibrary: makeLibrary([makeTemplateGroup('grp_default')]),
  })
}

export async function installFakeDesktopShell(page: Page, covers: HistoryCover[]): Promise<void> {
  await page.addInitScript(
    ({ payloadText, coversText }) => {
      const calls: ShellCall[] = []
      const covers: HistoryCover[] = JSON.parse(coversText)
      const filterOf = (value: unknown) => {
        const text = typeof value === 'string' ? value.trim() : ''
        return text === '' || text === 'all' ? null : text
      }
      const listCovers = (args: Record<string, unknown>) => {
        const ratio = filterOf(args.aspectRatio)
        const project = filterOf(args.projectId)
        const query = typeof args.searchQuery === 'string' ? args.searchQuery.trim().toLowerCase() : ''
        return covers.filter(
          (cover) =>
            (ratio === null || cover.aspectRatio === ratio) &&
            (project === null || cover.projectIdSnapshot === project) &&
            (query === '' || `${cover.titleSnapshot} ${cover.projectNameSnapshot}`.toLowerCase().includes(query)),
        )
      }
      const answer = (cmd: string, args: Record<string, unknown>): unknown => {
        switch (cmd) {
          case 'bootstrap_studio':
            return JSON.parse(payloadText)
          case 'list_history_covers':
            return listCovers(args)
          case 'plugin:app|version':
            return '0.1.2'
          default:
            return null
        }
      }
      const shell = {
        invoke: async (cmd: string, args: Record<string, unknown> = {}) => {
          calls.push({ cmd, args })
          return JSON.parse(JSON.stringify(answer(cmd, args) ?? null))
        },
        invokeWithBytes: async (cmd: string, args: Record<string, unknown> = {}) => {
          calls.push({ cmd, args })
          return null
        },
        listen: async () => async () => undefined,
        convertFileSrc: (path: string) => `asset://localhost/${encodeURIComponent(path)}`,
      }
      Object.defineProperty(window, '__LUMACREST_SHELL__', { value: Object.freeze(shell) })
      Object.defineProperty(window, '__LUMACREST_DESKTOP__', { value: true })
      window.fakeShellCalls = calls
    },
    { payloadText: JSON.stringify(desktopPayload()), coversText: JSON.stringify(covers) },
  )
}

export async function shellCalls(page: Page, cmd: string): Promise<Record<string, unknown>[]> {
  return page.evaluate((cmd) => window.fakeShellCalls.filter((call) => call.cmd === cmd).map((call) => call.args), cmd)
}
