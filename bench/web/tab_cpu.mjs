// The web page in headless Chromium: the CPU of the tab with no program running (10 s),
// while framecut256 waits for a key after its cut (10 s), and over vgademo's first 20 s,
// each beside its goal (main thread and renderer together); and what the page
// transfers: everything it loads to start, then each program's module.
//   usage: node bench/web/tab_cpu.mjs DIST   (after `make web`; DIST is web/dist)
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

const webDir = join(dirname(fileURLToPath(import.meta.url)), '../../web');
const require = createRequire(join(webDir, 'package.json'));
const { chromium } = require('playwright-core');
const sirv = require('sirv');

const dist = process.argv[2] ?? join(webDir, 'dist');
const browserPath = process.env.A000_CHROMIUM ||
  execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser']).toString().trim();

// What the page transfers, counted where it is served: the page's worker fetches the
// programs' modules, which the page's own network events do not see.
const server = createServer(sirv(dist, { dev: true }));
const counters = new Set();
let closedBytes = 0;
server.on('connection', (socket) => {
  const counter = () => socket.bytesWritten;
  counters.add(counter);
  socket.on('close', () => {
    closedBytes += socket.bytesWritten;
    counters.delete(counter);
  });
});
const served = () => [...counters].reduce((n, c) => n + c(), closedBytes);
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const browser = await chromium.launch({
  executablePath: browserPath,
  args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'],
});
const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
const cdp = await page.context().newCDPSession(page);
await cdp.send('Performance.enable');

const taskSeconds = async () => {
  const { metrics } = await cdp.send('Performance.getMetrics');
  return metrics.find((m) => m.name === 'TaskDuration').value;
};
const browserCdp = await browser.newBrowserCDPSession();
// The renderers' CPU seconds: all of them, and those of the browser's own interface
// (its top-chrome WebUI renderer, which is not the page's), told apart by their
// command lines where /proc shows them.
const browserUi = (pid) => {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--top-chrome-webui');
  } catch {
    return false;
  }
};
const rendererSeconds = async () => {
  const { processInfo } = await browserCdp.send('SystemInfo.getProcessInfo');
  const renderers = processInfo.filter((p) => p.type === 'renderer');
  const sum = (ps) => ps.reduce((n, p) => n + p.cpuTime, 0);
  return { all: sum(renderers), ui: sum(renderers.filter((p) => browserUi(p.id))) };
};
// Over `ms` of real time, in per cent of one core: the tab's main-thread task time, and
// the CPU time of the renderer processes (every thread of the tab), with the part of the
// latter that the browser's interface took.
async function tabCpu(ms) {
  const [t0, r0] = [await taskSeconds(), await rendererSeconds()];
  const w0 = performance.now();
  await page.waitForTimeout(ms);
  const seconds = (performance.now() - w0) / 1000;
  const [t1, r1] = [await taskSeconds(), await rendererSeconds()];
  const percent = (a, b) => (100 * (b - a)) / seconds;
  return { main: percent(t0, t1), renderer: percent(r0.all, r1.all), ui: percent(r0.ui, r1.ui) };
}
const shown = (c) =>
  `main thread ${c.main.toFixed(1)}%, renderer ${c.renderer.toFixed(1)}% of one core` +
  ` (the browser's interface ${c.ui.toFixed(1)}% of it)`;

await page.goto(`http://127.0.0.1:${server.address().port}/index.html`);
await page.waitForSelector('body[data-ready="1"]');
const pageBytes = served();
await page.waitForTimeout(2000);
const idle = await tabCpu(10000);

let before = served();
page.evaluate(() => window.a000.run('framecut256', ['SHEET256.PCX', 'SPR']));
await page.waitForFunction(() => document.getElementById('status').textContent.includes('running'));
await page.waitForTimeout(2000); // the cut is done and the marks shown well before this
const waiting = await tabCpu(10000);
await page.keyboard.press('Enter');
await page.waitForFunction(() => document.getElementById('status').textContent.includes('ended'));
const cutterBytes = served() - before;

before = served();
page.evaluate(() => window.a000.run('vgademo'));
await page.waitForFunction(() => document.getElementById('status').textContent.includes('running'));
const demo = await tabCpu(20000);
await page.keyboard.press('Escape');
await page.waitForFunction(() => document.getElementById('status').textContent.includes('ended'));
const demoBytes = served() - before;

await browser.close();
server.close();

const kb = (n) => `${(n / 1024).toFixed(0)} KiB`;
console.log(`the page, no program running   ${shown(idle)}`);
console.log(`framecut256 waiting for a key   ${shown(waiting)}`);
console.log(`vgademo, its first 20 s         ${shown(demo)}`);
console.log(`transferred: page ${kb(pageBytes)}, framecut256 ${kb(cutterBytes)}, vgademo ${kb(demoBytes)}`);
console.log('Goals: main thread and renderer together');
for (const [name, c, most] of [['the page, no program running', idle, 0.5],
  ['the page, framecut256 waiting for a key', waiting, 0.5], ['vgademo in the page', demo, 5]]) {
  const sum = c.main + c.renderer;
  console.log(`  ${name.padEnd(44)} ${sum.toFixed(1).padStart(5)}% ≤ ${most}%  ${sum <= most ? 'met' : 'not met'}`);
}
let raw = 0;
let gz = 0;
const walk = (dir) => {
  for (const f of readdirSync(dir)) {
    const p = join(dir, f);
    if (statSync(p).isDirectory()) walk(p);
    else {
      const bytes = readFileSync(p);
      raw += bytes.length;
      gz += gzipSync(bytes).length;
    }
  }
};
walk(dist);
console.log(`web/dist in all: ${kb(raw)}, ${kb(gz)} gzipped`);
