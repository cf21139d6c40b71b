import { expect, type Locator, type Page } from '@playwright/test'
import type { CanvasViewport } from '../../src/api/types.ts'
import type { HarnessProjectSpec } from '../harness/harnessProjects.ts'

export interface Point {
  x: number
  y: number
}

export function cardNode(page: Page, id: string): Locator {
  return page.locator(`.react-flow__node[data-id="${id}"]`)
}

// Opens a generated project and waits until the cards in view are drawn and measured (the canvas
// draws only those).
export async function openProject(page: Page, spec: HarnessProjectSpec): Promise<void> {
  await page.evaluate((spec) => window.canvasHarness.open(spec), spec)
  const cards = spec.generators * (1 + (spec.resultsPerGenerator ?? 0)) + (spec.images ?? 0)
  if (cards > 0) await expect(cardNode(page, spec.generators > 0 ? 'gen_1' : 'imgcard_1')).toBeVisible()
  else await expect(page.locator('.react-flow__node')).toHaveCount(0)
  await expect(page.locator('.react-flow__node:not([style*="visibility: visible"])')).toHaveCount(0)
}

// The view as the canvas draws it, read from the transform of its viewport layer.
export async function drawnViewport(page: Page): Promise<CanvasViewport> {
  const transform = await page.locator('.react-flow__viewport').evaluate((element) => (element as HTMLElement).style.transform)
  const match = /translate\((-?[\d.e+-]+)px, ?(-?[\d.e+-]+)px\) scale\(([\d.e+-]+)\)/.exec(transform)
  if (!match) throw new Error(`unexpected viewport transform ${transform}`)
  return { x: Number(match[1]), y: Number(match[2]), zoom: Number(match[3]) }
}

// A card's top-left corner in canvas units, as the canvas draws it.
export async function drawnPosition(page: Page, id: string): Promise<Point> {
  const transform = await cardNode(page, id).evaluate((element) => (element as HTMLElement).style.transform)
  const match = /translate\((-?[\d.e+-]+)px, ?(-?[\d.e+-]+)px\)/.exec(transform)
  if (!match) throw new Error(`unexpected node transform ${transform}`)
  return { x: Number(match[1]), y: Number(match[2]) }
}

// The position the page's store holds for a card of the open project.
export async function storedPosition(page: Page, id: string): Promise<Point | null> {
  return page.evaluate((id) => {
    const project = window.canvasHarness.store().activeProject
    if (!project) return null
    const cards = [...project.generatorCards, ...project.resultCards, ...project.imageCards]
    const card = cards.find((candidate) => candidate.id === id)
    return card ? { x: card.posX, y: card.posY } : null
  }, id)
}

export async function centreOf(locator: Locator): Promise<Point> {
  const box = await locator.boundingBox()
  if (!box) throw new Error('element has no box')
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 }
}

// Presses at `from`, moves by (dx, dy) in steps and lets go, with the given button.
export async function dragBy(
  page: Page,
  from: Point,
  dx: number,
  dy: number,
  options: { button?: 'left' | 'middle' | 'right'; steps?: number; release?: boolean } = {},
): Promise<void> {
  const button = options.button ?? 'left'
  await page.mouse.move(from.x, from.y)
  await page.mouse.down({ button })
  await page.mouse.move(from.x + dx, from.y + dy, { steps: options.steps ?? 6 })
  if (options.release !== false) await page.mouse.up({ button })
}

export async function selectedIds(page: Page): Promise<string[]> {
  return page.locator('.react-flow__node.selected').evaluateAll((nodes) => nodes.map((node) => node.getAttribute('data-id') ?? ''))
}

export async function saveCount(page: Page): Promise<number> {
  return page.evaluate(() => window.canvasHarness.calls.saves.length)
}
