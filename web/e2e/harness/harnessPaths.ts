// Where the canvas harness is built and under which path the browser suites serve it.

import { fileURLToPath } from 'node:url'

export const CANVAS_HARNESS_BASE = '/__canvas_harness__/'
export const CANVAS_HARNESS_DIST = fileURLToPath(new URL('../../dist-harness', import.meta.url))
