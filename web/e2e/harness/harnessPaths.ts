// Where the canvas harness is built and under which path the browser suites serve it. It is built
// twice: as the page is built, for timings, and on React's profiling build, so that suites can
// count which cards drew again.

import { fileURLToPath } from 'node:url'

export const CANVAS_HARNESS_BASE = '/__canvas_harness__/'
export const CANVAS_HARNESS_DIST = fileURLToPath(new URL('../../dist-harness/production', import.meta.url))
export const CANVAS_HARNESS_PROFILING_DIST = fileURLToPath(new URL('../../dist-harness/profiling', import.meta.url))
export const PROFILING_MODE = 'profiling'
