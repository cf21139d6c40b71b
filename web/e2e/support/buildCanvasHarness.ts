// Builds the canvas harness page, in both its forms, once before the browser suites run.

import { build } from 'vite'
import { PROFILING_MODE } from '../harness/harnessPaths.ts'

export default async function buildCanvasHarness(): Promise<void> {
  const configFile = new URL('../harness/vite.config.ts', import.meta.url).pathname
  await build({ configFile })
  await build({ configFile, mode: PROFILING_MODE })
}
