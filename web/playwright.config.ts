import { accessSync, constants } from 'node:fs'
import path from 'node:path'
import { defineConfig, devices } from '@playwright/test'

// The browser suites run the page's production build in preview mode, in Debian's own Chromium:
// never a browser that Playwright downloads.
//
//   LUMACREST_CHROMIUM          the browser to use (default /usr/bin/chromium, then chromium on PATH)
//   LUMACREST_PAGE_DIST         an existing build of the page to serve; without it the page is built
//                               into web/dist first
//   LUMACREST_PREVIEW_PORT      the preview server's port (default 41420)
//   LUMACREST_PLAYWRIGHT_OUTPUT where screenshots and traces go (default web/test-results)
//   LUMACREST_PLAYWRIGHT_JUNIT  the JUnit report (default web/test-results/junit.xml)
//   LUMACREST_BROWSER_BENCH     set to 1 to run the speed measurements (e2e/*.bench.spec.ts), which
//                               the ordinary run leaves out (npm run bench:browser)

const port = Number(process.env.LUMACREST_PREVIEW_PORT ?? 41420)
const benchmarks = process.env.LUMACREST_BROWSER_BENCH === '1'
const outputDir = process.env.LUMACREST_PLAYWRIGHT_OUTPUT ?? 'test-results'
const junitFile = process.env.LUMACREST_PLAYWRIGHT_JUNIT ?? path.join(outputDir, 'junit.xml')

export default defineConfig({
  testDir: 'e2e',
  testMatch: '**/*.spec.ts',
  // The canvas suites run a harness page built from the page's sources beside the preview build.
  globalSetup: './e2e/support/buildCanvasHarness.ts',
  outputDir,
  fullyParallel: true,
  workers: 2,
  retries: 0,
  forbidOnly: true,
  reporter: [['list'], ['junit', { outputFile: junitFile }]],
  use: {
    baseURL: `http://127.0.0.1:${port}`,
    headless: true,
    trace: 'retain-on-failure',
  },
  projects: benchmarks
    ? [
        {
          name: 'bench',
          testMatch: '**/*.bench.spec.ts',
          use: {
            ...devices['Desktop Chrome'],
            // A trace takes a copy of the whole page at every step, in the page's own thread.
            trace: 'off',
            // Frames are not held to the display's 60 Hz, so their times are the page's own work.
            launchOptions: {
              executablePath: debianChromium(),
              args: ['--disable-gpu-vsync', '--disable-frame-rate-limit'],
            },
          },
        },
      ]
    : [
        {
          name: 'chromium',
          testIgnore: '**/*.bench.spec.ts',
          use: {
            ...devices['Desktop Chrome'],
            // Headless runs hide scroll bars by default; the page's inner lists show their 7 px bars.
            launchOptions: { executablePath: debianChromium(), ignoreDefaultArgs: ['--hide-scrollbars'] },
          },
        },
      ],
  webServer: {
    command: previewCommand(),
    url: `http://127.0.0.1:${port}/`,
    // A server already on the port belongs to someone else's run: fail rather than test it.
    reuseExistingServer: false,
    timeout: 120_000,
    stdout: 'ignore',
    stderr: 'pipe',
  },
})

// Builds the page unless a build is given, then serves it; the server is started directly, so
// stopping it leaves no stray process behind.
function previewCommand(): string {
  const given = process.env.LUMACREST_PAGE_DIST
  const dist = given ?? 'dist'
  const serve = `exec ./node_modules/.bin/vite preview --outDir ${quoted(dist)} --host 127.0.0.1 --port ${port} --strictPort`
  return given ? serve : `npm run --silent build -- --logLevel warn && ${serve}`
}

function debianChromium(): string {
  const candidates = [
    process.env.LUMACREST_CHROMIUM,
    '/usr/bin/chromium',
    ...(process.env.PATH ?? '').split(path.delimiter).filter(Boolean).map((dir) => path.join(dir, 'chromium')),
  ]
  for (const candidate of candidates) {
    if (candidate && isExecutable(candidate)) return candidate
  }
  throw new Error('No Chromium found: install Debian\'s chromium (scripts/install-deps) or set LUMACREST_CHROMIUM')
}

function isExecutable(file: string): boolean {
  try {
    accessSync(file, constants.X_OK)
    return true
  } catch {
    return false
  }
}

function quoted(text: string): string {
  return `'${text.replaceAll("'", `'\\''`)}'`
}
