// Builds the canvas harness page for the browser suites, apart from the page's own build: it never
// goes into web/dist or the studio's asset table. `--mode profiling` builds it on React's profiling
// build, where the profiler reports every commit.

import { fileURLToPath } from 'node:url'
import tailwindcss from '@tailwindcss/vite'
import react from '@vitejs/plugin-react'
import { defineConfig } from 'vite'
import { CANVAS_HARNESS_BASE, CANVAS_HARNESS_DIST, CANVAS_HARNESS_PROFILING_DIST, PROFILING_MODE } from './harnessPaths.ts'

export default defineConfig(({ mode }) => {
  const profiling = mode === PROFILING_MODE
  return {
    root: fileURLToPath(new URL('.', import.meta.url)),
    base: CANVAS_HARNESS_BASE,
    plugins: [react(), tailwindcss()],
    resolve: profiling ? { alias: [{ find: /^react-dom\/client$/, replacement: 'react-dom/profiling' }] } : {},
    publicDir: false,
    logLevel: 'warn',
    build: {
      outDir: profiling ? CANVAS_HARNESS_PROFILING_DIST : CANVAS_HARNESS_DIST,
      emptyOutDir: true,
      modulePreload: { polyfill: false },
      // One chunk with the whole page in it is what the harness wants.
      chunkSizeWarningLimit: 4096,
    },
  }
})
