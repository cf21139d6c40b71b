import { expect, test, type Page } from '@playwright/test'
import { styleMismatches, type ExpectedStyle } from './support/computedStyle.ts'
import { openStudioPage, setTheme, showFixture, type Theme } from './support/studioPage.ts'

interface ClassCase {
  markup: string
  selector: string
  pseudo?: '::after'
  style: ExpectedStyle
  light?: ExpectedStyle
  dark?: ExpectedStyle
}

const ink = '#111111'

function border(width: string, color: string, style = 'solid'): ExpectedStyle {
  return {
    'border-top-width': width,
    'border-left-width': width,
    'border-top-style': style,
    'border-top-color': color,
  }
}

const kClassCases: ClassCase[] = [
  {
    markup: '<div id="canvas-bg" class="pop-canvas-bg" style="width:120px;height:60px"></div>',
    selector: '#canvas-bg',
    style: {
      'background-color': 'var(--bg-canvas)',
      'background-size': '22px 22px, 22px 22px',
      'background-position': '0 0, 11px 11px',
      'background-image':
        'radial-gradient(circle, var(--bg-canvas-dot) 1.55px, transparent 1.55px), ' +
        'radial-gradient(circle, var(--bg-canvas-dot-accent) 1.55px, transparent 1.55px)',
    },
  },
  {
    markup: '<div id="halftone" class="pop-header-halftone" ' +
      'style="width:220px;height:40px;padding:8px 12px;background:var(--gen-header-bg);color:var(--gen-header-ink)">生成卡</div>',
    selector: '#halftone',
    style: { position: 'relative', 'overflow-x': 'hidden', 'overflow-y': 'hidden' },
  },
  {
    markup: '',
    selector: '#halftone',
    pseudo: '::after',
    style: {
      position: 'absolute',
      width: '96px',
      top: '0px',
      bottom: '0px',
      right: '-6px',
      'pointer-events': 'none',
      'background-size': '6px 6px',
      'background-image': 'radial-gradient(circle, var(--halftone-dot-header) 1.65px, transparent 1.65px)',
      'mask-image': 'linear-gradient(270deg, #000, transparent)',
    },
  },
  {
    // A width utility on a card loses to the card's own outline.
    markup: '<div id="card" class="pop-card border" style="width:120px;height:60px"></div>',
    selector: '#card',
    style: {
      ...border('2.5px', 'var(--border-subtle)'),
      'background-color': 'var(--bg-surface)',
      'box-shadow': 'var(--card-shadow)',
      'border-top-left-radius': '12px',
      'transition-property': 'box-shadow, border-color, transform',
      'transition-duration': '0.16s, 0.16s, 0.14s',
    },
  },
  {
    markup: '<div id="card-result" class="pop-card pop-card-result" style="width:120px;height:60px"></div>',
    selector: '#card-result',
    style: { 'box-shadow': 'var(--card-shadow-result)' },
  },
  {
    markup: '<div id="card-image" class="pop-card pop-card-image" style="width:120px;height:60px"></div>',
    selector: '#card-image',
    style: { 'box-shadow': 'var(--card-shadow-image)' },
  },
  {
    // Selection wins even over the element's own style attribute.
    markup:
      '<div id="card-selected" class="pop-card pop-card-result pop-card-selected" ' +
      'style="width:120px;height:60px;border-color:blue;box-shadow:none"></div>',
    selector: '#card-selected',
    style: { 'border-top-color': 'var(--pop-magenta)', 'box-shadow': 'var(--card-shadow-selected)' },
  },
  {
    markup: '<button id="btn" class="pop-btn" style="padding:6px 10px;border-radius:8px">设置</button>',
    selector: '#btn',
    style: {
      ...border('2px', 'var(--ink-border)'),
      'box-shadow': 'var(--btn-shadow-sm)',
      'font-weight': '800',
      'transition-property': 'transform, box-shadow, background-color, filter',
      'transition-duration': '0.08s, 0.08s, 0.14s, 0.14s',
      transform: 'none',
    },
  },
  {
    markup: '<button id="cta" class="pop-cta" style="padding:8px 16px;border-radius:8px">重新加载工作台</button>',
    selector: '#cta',
    style: {
      ...border('2.5px', ink),
      'background-color': 'var(--pop-yellow)',
      color: ink,
      'box-shadow': 'var(--cta-shadow)',
      'letter-spacing': '0.25px',
      'font-weight': '900',
      'transition-property': 'transform, box-shadow, background-color',
      'transition-duration': '0.08s, 0.08s, 0.14s',
    },
  },
  {
    markup: '<span id="sticker" class="pop-sticker" style="padding:4px 12px;border-radius:6px;font-size:12px">' +
      '⚡ 正在加载 Lumacrest 本地画布工作台…</span>',
    selector: '#sticker',
    style: {
      ...border('2px', ink),
      'background-color': 'var(--pop-yellow)',
      color: ink,
      display: 'inline-flex',
      'align-items': 'center',
      'column-gap': '3px',
      'font-weight': '900',
      transform: 'rotate(-2.5deg)',
      'box-shadow': `2.5px 2.5px 0 ${ink}`,
    },
  },
  {
    markup: '<span id="sticker-magenta" class="pop-sticker-magenta" style="display:inline-block">OOPS!</span>',
    selector: '#sticker-magenta',
    style: {
      ...border('2px', ink),
      'background-color': 'var(--pop-magenta)',
      color: '#ffffff',
      'font-weight': '900',
      transform: 'rotate(-2deg)',
      'box-shadow': `2.5px 2.5px 0 ${ink}`,
    },
  },
  {
    markup: '<span id="sticker-cyan" class="pop-sticker-cyan" style="display:inline-block">cyan</span>',
    selector: '#sticker-cyan',
    style: {
      ...border('2px', ink),
      'background-color': 'var(--pop-cyan)',
      color: ink,
      'font-weight': '900',
      transform: 'rotate(1.5deg)',
      'box-shadow': `2.5px 2.5px 0 ${ink}`,
    },
  },
  {
    markup: '<input id="input" class="pop-input" value="pop-input">',
    selector: '#input',
    style: {
      ...border('1.5px', 'var(--border-subtle)'),
      'background-color': 'var(--bg-input)',
      color: 'var(--text-primary)',
      'transition-property': 'box-shadow, border-color',
      'transition-duration': '0.12s, 0.12s',
    },
  },
  {
    markup: '<div id="modal" class="pop-modal" style="width:140px;height:60px"></div>',
    selector: '#modal',
    style: {
      ...border('3px', 'var(--border-subtle)'),
      'background-color': 'var(--bg-surface)',
      'box-shadow': 'var(--modal-shadow)',
      'border-top-left-radius': '14px',
    },
  },
  {
    markup: '<div id="dock" class="pop-dock" style="width:140px;height:40px"></div>',
    selector: '#dock',
    style: { ...border('2.5px', 'var(--border-subtle)'), 'background-color': 'var(--bg-surface)' },
    light: { 'box-shadow': '4px 4px 0 var(--ink-border)' },
    dark: { 'box-shadow': '4px 4px 0 #ffe135' },
  },
  {
    markup: '<div id="shimmer" class="lumacrest-shimmer" style="width:160px;height:60px"></div>',
    selector: '#shimmer',
    style: {
      'background-color': 'var(--shimmer-base)',
      'background-size': '10px 10px, 220% 100%',
      'background-image':
        'radial-gradient(circle, var(--halftone-dot-header) 1.6px, transparent 1.6px), ' +
        'linear-gradient(115deg, var(--shimmer-base) 20%, var(--shimmer-peak) 50%, var(--shimmer-base) 80%)',
      'animation-name': 'shimmerPulse',
      'animation-duration': '1.8s',
      'animation-timing-function': 'linear',
      'animation-iteration-count': 'infinite',
    },
  },
  {
    // Hidden whatever the canvas component's own handle rule or the element's style attribute say.
    markup:
      '<div style="position:relative;width:40px;height:40px"><div id="handle" ' +
      'class="react-flow__handle lumacrest-hidden-handle" style="opacity:1;width:20px"></div></div>',
    selector: '#handle',
    style: {
      opacity: '0',
      'pointer-events': 'none',
      'border-top-style': 'none',
      'border-top-width': '0px',
      width: '4px',
      height: '4px',
    },
  },
  {
    markup: '<span id="amber-text" class="lc-amber-text">lc-amber-text</span>',
    selector: '#amber-text',
    style: {},
    light: { color: '#b91c1c' },
    dark: { color: '#ffe135' },
  },
  {
    markup: '<button id="amber-chip" class="lc-amber-chip border">lc-amber-chip</button>',
    selector: '#amber-chip',
    style: {
      ...border('2px', 'var(--accent-amber-chip-border)'),
      color: 'var(--accent-amber-chip-ink)',
      'background-color': 'var(--accent-amber-chip-bg)',
      'box-shadow': '2px 2px 0 var(--ink-border)',
    },
  },
  {
    markup: '<span id="cyan-text" class="lc-cyan-text">lc-cyan-text</span>',
    selector: '#cyan-text',
    style: {},
    light: { color: '#0369a1' },
    dark: { color: 'var(--accent-cyan)' },
  },
  {
    markup: '<button id="cyan-chip" class="lc-cyan-chip border">lc-cyan-chip</button>',
    selector: '#cyan-chip',
    style: {
      ...border('2px', 'var(--accent-cyan-border)'),
      color: 'var(--accent-cyan-ink)',
      'background-color': 'var(--accent-cyan-bg)',
      'box-shadow': '2px 2px 0 var(--ink-border)',
    },
  },
  {
    markup: '<span id="emerald-text" class="lc-emerald-text">lc-emerald-text</span>',
    selector: '#emerald-text',
    style: {},
    light: { color: '#047857' },
    dark: { color: 'var(--accent-emerald)' },
  },
  {
    markup: '<button id="emerald-chip" class="lc-emerald-chip border">lc-emerald-chip</button>',
    selector: '#emerald-chip',
    style: {
      ...border('2px', 'var(--accent-emerald-border)'),
      color: 'var(--accent-emerald-ink)',
      'background-color': 'var(--accent-emerald-bg)',
      'box-shadow': '2px 2px 0 var(--ink-border)',
    },
  },
  {
    markup: '<div id="warning-box" class="lc-warning-box border">lc-warning-box</div>',
    selector: '#warning-box',
    style: {
      ...border('2px', 'var(--warning-border)'),
      color: 'var(--warning-ink)',
      'background-color': 'var(--warning-bg)',
      'box-shadow': '2.5px 2.5px 0 var(--ink-border)',
    },
  },
  {
    markup: '<span id="warning-text" class="lc-warning-text">lc-warning-text</span>',
    selector: '#warning-text',
    style: { color: 'var(--warning-ink)' },
  },
  {
    markup: '<span id="danger-text" class="lc-danger-text">lc-danger-text</span>',
    selector: '#danger-text',
    style: { color: 'var(--accent-danger)' },
  },
  {
    markup: '<button id="danger-box" class="lc-danger-box border">lc-danger-box</button>',
    selector: '#danger-box',
    style: {
      ...border('2px', 'var(--danger-border)'),
      color: 'var(--danger-ink)',
      'background-color': 'var(--danger-bg)',
      'box-shadow': '2.5px 2.5px 0 var(--ink-border)',
    },
  },
  {
    markup: '<button id="subtle-btn" class="lc-subtle-btn border">lc-subtle-btn</button>',
    selector: '#subtle-btn',
    style: {
      ...border('2px', 'var(--border-subtle)'),
      color: 'var(--text-primary)',
      'background-color': 'var(--bg-surface-elevated)',
      'box-shadow': '2px 2px 0 var(--ink-border)',
      'transition-property': 'transform, box-shadow, background-color',
      'transition-duration': '0.08s, 0.08s, 0.14s',
    },
  },
]

// The canvas component's parts, drawn with its own class names; its sheet is on the page as well.
const kCanvasCases: ClassCase[] = [
  {
    markup: '<div id="rf-node" class="react-flow__node selectable" style="position:relative">node</div>',
    selector: '#rf-node',
    style: { cursor: 'grab' },
  },
  {
    markup:
      '<div id="rf-controls" class="react-flow__controls"><button id="rf-button" class="react-flow__controls-button">' +
      '<svg id="rf-button-icon" viewBox="0 0 32 32"><path d="M4 14h24v4H4z"/></svg></button></div>',
    selector: '#rf-controls',
    style: {
      ...border('2.5px', 'var(--border-subtle)'),
      'overflow-x': 'hidden',
      'background-color': 'var(--bg-surface)',
      'box-shadow': '4px 4px 0 var(--ink-border)',
      'border-top-left-radius': '10px',
    },
  },
  {
    markup: '',
    selector: '#rf-button',
    style: {
      'background-color': 'var(--bg-surface)',
      'border-bottom-width': '2px',
      'border-bottom-style': 'solid',
      'border-bottom-color': 'var(--border-subtle)',
    },
  },
  { markup: '', selector: '#rf-button-icon', style: { fill: 'var(--text-primary)' } },
  {
    markup:
      '<div id="rf-minimap" class="react-flow__minimap" style="width:120px;height:80px">' +
      '<svg id="rf-minimap-svg" class="react-flow__minimap-svg" width="30" height="20"></svg></div>',
    selector: '#rf-minimap',
    style: {
      ...border('2.5px', 'var(--border-subtle)'),
      'overflow-x': 'hidden',
      'background-color': 'var(--bg-surface)',
      'border-top-left-radius': '12px',
    },
    light: { 'box-shadow': '5px 5px 0 var(--ink-border)' },
    dark: { 'box-shadow': '5px 5px 0 #00f0ff' },
  },
  { markup: '', selector: '#rf-minimap-svg', style: { display: 'block', width: '115px', height: '75px' } },
  {
    markup: '<div id="rf-attribution" class="react-flow__panel react-flow__attribution">React Flow</div>',
    selector: '#rf-attribution',
    style: { display: 'none' },
  },
  ...['react-flow__selection', 'react-flow__nodesselection-rect'].map((name) => ({
    markup: `<div id="rf-${name}" class="${name}" style="position:relative;width:80px;height:40px"></div>`,
    selector: `#rf-${name}`,
    style: {
      ...border('2.5px', 'var(--pop-magenta)', 'dashed'),
      'border-top-left-radius': '10px',
      'background-color': '#ffd60033',
    },
  })),
]

async function mismatchesIn(page: Page, theme: Theme, cases: ClassCase[]) {
  const found = []
  for (const one of cases) {
    const style = { ...one.style, ...(theme === 'light' ? one.light : one.dark) }
    found.push(...(await styleMismatches(page, one.selector, style, one.pseudo)))
  }
  return found
}

for (const theme of ['light', 'dark'] as const) {
  test(`the page's own classes take their values in the ${theme} theme`, async ({ page }, testInfo) => {
    await openStudioPage(page)
    // The theme comes first: switched under a card, it would be caught mid-transition.
    await setTheme(page, theme)
    const fixture = await showFixture(page, kClassCases.map((one) => one.markup).join(''), 2)
    expect(await mismatchesIn(page, theme, kClassCases)).toEqual([])
    await page.locator(`#${fixture}`).evaluate((layer: HTMLElement) => (layer.style.zoom = '1'))
    await page.screenshot({ path: testInfo.outputPath(`classes-${theme}.png`) })
  })

  test(`the canvas component is drawn in the page's look in the ${theme} theme`, async ({ page }) => {
    await openStudioPage(page)
    await setTheme(page, theme)
    await showFixture(page, kCanvasCases.map((one) => one.markup).join(''), 2)
    expect(await mismatchesIn(page, theme, kCanvasCases)).toEqual([])
  })
}

test('a 1 px border utility draws 1 px on its own, and loses to a class of the page', async ({ page }) => {
  await openStudioPage(page)
  await showFixture(
    page,
    '<div id="utility-only" class="border">utility</div><div id="chip" class="lc-amber-chip border">chip</div>',
    2,
  )
  expect(await styleMismatches(page, '#utility-only', { 'border-top-width': '1px' })).toEqual([])
  expect(await styleMismatches(page, '#chip', { 'border-top-width': '2px' })).toEqual([])
})
