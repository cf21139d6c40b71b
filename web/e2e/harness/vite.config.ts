// Builds the canvas harness page for the browser suites, apart from the page's own build: it never
// goes into web/dist or the studio's asset table.

import { fileURLToPath } from 'node:url'
import tailwindcss from '@tailwindcss/vite'
import react from '@vitejs/plugin-react'
import { defineConfig } from 'vite'
import { CANVAS_HARNESS_BASE, CANVAS_HARNESS_DIST } from './harnessPaths.ts'

export default defineConfig({
  root: fileURLToPath(new URL('.', import.meta.url)),
  base: CANVAS_HARNESS_BASE,
  plugins: [react(), tailwindcss()],
  publicDir: false,
  logLevel: 'warn',
  build: {
    outDir: CANVAS_HARNESS_DIST,
    emptyOutDir: true,
    modulePreload: { polyfill: false },
    // One chunk with the whole page in it is what the harness wants.
    chunkSizeWarningLimit: 4096,
  },
})
