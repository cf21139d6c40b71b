import { expect, type Locator, type Page } from '@playwright/test'

// The rail's tab button of a drawer, by its label.
export function railTab(page: Page, label: string): Locator {
  return page.getByRole('navigation').getByRole('button', { name: label, exact: true })
}

// The open drawer: the panel beside the rail.
export function drawerPanel(page: Page): Locator {
  return page.locator('section').filter({ has: page.getByRole('heading') }).first()
}

export async function openDrawer(page: Page, label: string, title: string | RegExp): Promise<Locator> {
  const heading = page.getByRole('heading', { name: title })
  if (!(await heading.isVisible())) await railTab(page, label).click()
  await expect(heading).toBeVisible()
  return drawerPanel(page)
}

export interface DroppedFile {
  name: string
  type: string
  // A PNG of this size is drawn in the page; without it the file holds a few text bytes.
  png?: { width: number; height: number; colour: string }
}

// Sends page drag events with a real DataTransfer holding real files to the element, as a file
// manager's drag would: enter and over at its centre, then a drop or a leave to the document.
export async function dragFilesOnto(target: Locator, files: DroppedFile[], end: 'drop' | 'leave' | 'none'): Promise<void> {
  await target.evaluate(
    async (element, { files, end }) => {
      const made = await Promise.all(
        files.map(async (file) => {
          if (!file.png) return new File([new TextEncoder().encode('not an image')], file.name, { type: file.type })
          const canvas = document.createElement('canvas')
          canvas.width = file.png.width
          canvas.height = file.png.height
          const context = canvas.getContext('2d')!
          context.fillStyle = file.png.colour
          context.fillRect(0, 0, canvas.width, canvas.height)
          const blob = await new Promise<Blob>((resolve) => canvas.toBlob((b) => resolve(b!), 'image/png'))
          return new File([blob], file.name, { type: file.type })
        }),
      )
      const data = new DataTransfer()
      for (const file of made) data.items.add(file)
      const box = element.getBoundingClientRect()
      const at = { clientX: box.left + box.width / 2, clientY: box.top + box.height / 2 }
      const fire = (type: string, on: Element, related?: Element) =>
        on.dispatchEvent(
          new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: data, relatedTarget: related ?? null, ...at }),
        )
      fire('dragenter', element)
      fire('dragover', element)
      if (end === 'drop') fire('drop', element)
      if (end === 'leave') fire('dragleave', element, document.body)
    },
    { files, end },
  )
}
