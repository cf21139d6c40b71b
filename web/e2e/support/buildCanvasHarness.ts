// Builds the canvas harness page once before the browser suites run.

import { build } from 'vite'

export default async function buildCanvasHarness(): Promise<void> {
  await build({ configFile: new URL('../harness/vite.config.ts', import.meta.url).pathname })
}
