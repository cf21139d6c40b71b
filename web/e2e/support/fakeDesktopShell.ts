import type { Page } from '@playwright/test'
import type { BootstrapPayload, HistoryCover, NativeFileDropPayload } from '../../src/api/types.ts'
import {
  makeBootstrapPayload,
  makeGeneratorCard,
  makeParams,
  makeSnapshot,
  makeSummary,
  makeTemplate,
  makeTemplateGroup,
} from '../../src/store/testing/studioFixtures.ts'

// The desktop studio's page interface as the browser suites stand it in: the page built for the
// studio runs in Chromium as it runs in the studio's window, calling named commands and listening
// to pushed events, and the suite answers the commands, delays their replies and pushes events
// (the operating system's file drops among them). Only the shell is a stand-in: everything of the
// page, its command client included, is the real one.

export interface ShellCall {
  cmd: string
  args: Record<string, unknown>
  at: number
}

export interface FakeShellOptions {
  bootstrap: BootstrapPayload
  // Fixed replies by command name, over the defaults below.
  replies?: Record<string, unknown>
  // Failures by command name: the error value the command rejects with.
  failures?: Record<string, unknown>
  // Milliseconds before a command's reply arrives.
  delays?: Record<string, number>
  // The history gallery, listed by the backend's filter rule (newest first as given); its replies
  // cross as JSON texts, as they do through the studio's channel.
  historyCovers?: HistoryCover[]
}

// A start-up payload like a first start's: no key, the light theme, one project whose one generator
// card sits at (80, 80) under a view at (40, 40) and zoom 0.9, and the six built-in templates.
export function desktopBootstrap(overrides: Partial<BootstrapPayload> = {}): BootstrapPayload {
  const projectId = 'proj_desktop'
  const card = makeGeneratorCard('gen_demo_01', {
    projectId,
    posX: 80,
    posY: 80,
    params: makeParams({ refImageSource: '/builtin/templates/tpl_cutout_001.webp', refTemplateTitle: '手绘数据故事四宫格' }),
  })
  const templates = Array.from({ length: 6 }, (_, index) =>
    makeTemplate({
      id: `tpl_cutout_00${index + 1}`,
      title: `内置模板 ${index + 1}`,
      localAssetPath: `/builtin/templates/tpl_cutout_00${index + 1}.webp`,
    }),
  )
  const base = makeBootstrapPayload({
    apiKey: { configured: false, maskedKey: null },
    activeProject: makeSnapshot(projectId, {
      project: makeSummary(projectId, { name: '默认爆款封面画布' }),
      viewport: { x: 40, y: 40, zoom: 0.9 },
      generatorCards: [card],
    }),
    personas: [],
    productLogos: [],
    templateLibrary: { groups: [makeTemplateGroup('grp_default', { templateCount: 6 })], templates },
    ...overrides,
  })
  return { ...base, settings: { ...base.settings, theme: 'light', preferredRatios: ['3:4'], ...overrides.settings } }
}

export async function installFakeDesktopShell(page: Page, options: FakeShellOptions): Promise<void> {
  await page.addInitScript((given: FakeShellOptions) => {
    type Handler = (event: { event: string; id: number; payload: unknown }) => void
    const listeners = new Map<number, { event: string; handler: Handler }>()
    const calls: ShellCall[] = []
    const replies: Record<string, unknown> = { ...given.replies }
    const failures: Record<string, unknown> = { ...given.failures }
    const delays: Record<string, number> = { ...given.delays }
    let nextId = 1
    const historyCovers = given.historyCovers ?? []
    const filterValue = (value: unknown) => {
      const text = typeof value === 'string' ? value.trim() : ''
      return text === '' || text === 'all' ? null : text
    }
    const listHistoryCovers = (args: Record<string, unknown>) => {
      const ratio = filterValue(args.aspectRatio)
      const project = filterValue(args.projectId)
      const query = typeof args.searchQuery === 'string' ? args.searchQuery.trim().toLowerCase() : ''
      const listed = historyCovers.filter(
        (cover) =>
          (ratio === null || cover.aspectRatio === ratio) &&
          (project === null || cover.projectIdSnapshot === project) &&
          (query === '' || `${cover.titleSnapshot} ${cover.projectNameSnapshot}`.toLowerCase().includes(query)),
      )
      return JSON.parse(JSON.stringify(listed))
    }

    const defaults: Record<string, (args: Record<string, unknown>) => unknown> = {
      bootstrap_studio: () => given.bootstrap,
      'plugin:app|version': () => '0.1.2',
      'plugin:updater|check': () => null,
      'plugin:event|listen': () => nextId++,
      save_app_settings: (args) => args.settings,
      test_network_connectivity: () => ({ reachable: true, latencyMs: 80, statusCode: 200, detail: '连接正常（80 ms）' }),
      list_history_covers: listHistoryCovers,
      save_canvas_layout: () => null,
      create_canvas_image_cards_from_paths: () => [],
      create_canvas_image_card_from_bytes: (args) => ({
        id: `img_${nextId++}`,
        projectId: args.projectId,
        title: args.title,
        aspectRatio: '3:4',
        naturalWidth: 900,
        naturalHeight: 1200,
        localFilePath: '/builtin/templates/tpl_cutout_003.webp',
        posX: args.posX ?? 0,
        posY: args.posY ?? 0,
        createdAt: 1_764_000_000,
        updatedAt: 1_764_000_000,
      }),
      import_dropped_templates_from_paths: () => given.bootstrap.templateLibrary,
    }

    function answer(cmd: string, args: Record<string, unknown>): Promise<unknown> {
      calls.push({ cmd, args: JSON.parse(JSON.stringify(args ?? {})), at: performance.now() })
      const settle = () => {
        if (cmd in failures) throw failures[cmd]
        if (cmd in replies) return replies[cmd]
        return defaults[cmd] ? defaults[cmd](args) : null
      }
      const delay = delays[cmd] ?? 0
      return new Promise((resolve, reject) => {
        const run = () => {
          try {
            resolve(settle())
          } catch (error) {
            reject(error)
          }
        }
        if (delay > 0) setTimeout(run, delay)
        else queueMicrotask(run)
      })
    }

    const host = window as unknown as Record<string, unknown>
    host.__LUMACREST_DESKTOP__ = true
    host.__LUMACREST_SHELL__ = Object.freeze({
      invoke: (cmd: string, args?: Record<string, unknown>) => answer(cmd, args ?? {}),
      invokeWithBytes: (cmd: string, args: Record<string, unknown>) => answer(cmd, args),
      listen: (event: string, handler: Handler) => {
        const id = nextId++
        listeners.set(id, { event, handler })
        return Promise.resolve(() => {
          listeners.delete(id)
          return Promise.resolve()
        })
      },
      convertFileSrc: (path: string) => `asset://localhost/${encodeURIComponent(path)}`,
    })
    host.__fakeShell = {
      calls,
      emit(event: string, payload: unknown) {
        for (const [id, listener] of listeners) {
          if (listener.event === event) listener.handler({ event, id, payload })
        }
      },
      listenerCount: (event: string) => [...listeners.values()].filter((listener) => listener.event === event).length,
      setDelay: (cmd: string, ms: number) => void (delays[cmd] = ms),
      setReply: (cmd: string, value: unknown) => void (replies[cmd] = value),
      setFailure: (cmd: string, error: unknown) => void (failures[cmd] = error),
      clearFailure: (cmd: string) => void delete failures[cmd],
    }
  }, options)
}

interface FakeShellHandle {
  calls: ShellCall[]
  emit(event: string, payload: unknown): void
  listenerCount(event: string): number
  setDelay(cmd: string, ms: number): void
  setReply(cmd: string, value: unknown): void
  setFailure(cmd: string, error: unknown): void
  clearFailure(cmd: string): void
}

declare global {
  interface Window {
    __fakeShell: FakeShellHandle
  }
}

export const NATIVE_FILE_DROP_EVENT = 'lumacrest://native-file-drop'

export async function pushNativeDrop(page: Page, payload: NativeFileDropPayload): Promise<void> {
  await page.evaluate(
    ({ event, payload }) => window.__fakeShell.emit(event, payload),
    { event: NATIVE_FILE_DROP_EVENT, payload },
  )
}

// The commands the page called, with their arguments, optionally only those of one name.
export async function shellCalls(page: Page, cmd?: string): Promise<ShellCall[]> {
  const calls = await page.evaluate(() => window.__fakeShell.calls)
  return cmd ? calls.filter((call) => call.cmd === cmd) : calls
}
