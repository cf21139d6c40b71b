/// <reference types="vitest/config" />
import tailwindcss from '@tailwindcss/vite'
import react from '@vitejs/plugin-react'
import { defineConfig } from 'vite'
import { serveBuiltinInPreview } from './builtin-preview.ts'

const kShellContentSecurityPolicy =
  "default-src 'self'; img-src 'self' asset: blob: data:; style-src 'self' 'unsafe-inline'; " +
  "font-src 'self' data:; connect-src 'self'"

// The studio serves the page at the root of its own origin (app://localhost/), and the embedded
// table is keyed by absolute paths ("/assets/index-….js"), so the base stays "/".
export default defineConfig({
  plugins: [react(), tailwindcss(), serveBuiltinInPreview()],
  base: '/',
  // The dev and preview servers answer /builtin/… from resources/builtin; the build output holds
  // only the page, since the table takes the built-in files from resources/builtin itself.
  publicDir: '../resources',
  server: { port: 1420, strictPort: true },
  // The preview runs the build under the studio's own content-security policy (the shell sends it
  // with the page), so a browser run refuses what the window would refuse.
  preview: { headers: { 'Content-Security-Policy': kShellContentSecurityPolicy } },
  build: {
    copyPublicDir: false,
    modulePreload: { polyfill: false },
  },
  // Unit suites sit beside their sources; the browser suites under e2e/ belong to Playwright.
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}'],
    benchmark: { include: ['src/**/*.bench.ts'] },
  },
})
