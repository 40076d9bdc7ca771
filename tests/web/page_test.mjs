// The web page in headless Chromium, against the native programs run headless:
//   - vgademo with a seed and a script: the canvas at the script's snapshot holds the
//     pixels of the native snapshot at the same moment, and the page's own snapshot
//     file holds the same colour numbers and palette;
//   - a dropped sheet cut by each cutter: every sprite file downloaded from the page,
//     and the joined set, are byte for byte those of the native cutter.
// node page_test.mjs DIST BIN RUN_DIR WORK; exit code 77 (skipped) with the reason
// when no Chromium is found (A000_CHROMIUM names one, else chromium on PATH).
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { accessSync, constants, copyFileSync, mkdirSync, readFileSync, readdirSync, rmSync,
  writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { delimiter, dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const webDir = join(dirname(fileURLToPath(import.meta.url)), '../../web');
const require = createRequire(join(webDir, 'package.json'));
const { chromium } = require('playwright-core');
const sirv = require('sirv');
const { decode } = require('fast-png');

const [dist, bin, runDir, work] = process.argv.slice(2);

function findChromium() {
  if (process.env.A000_CHROMIUM) return process.env.A000_CHROMIUM;
  for (const dir of (process.env.PATH ?? '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      try {
        accessSync(join(dir, name), constants.X_OK);
        return join(dir, name);
      } catch {}
    }
  }
  return null;
}
const browserPath = findChromium();
if (!browserPath) {
  console.log('skipped: no Chromium (install the Debian package chromium, or set A000_CHROMIUM)');
  process.exit(77);
}

// A folder of its own with the run directory's files, for one native run.
function folder(name) {
  const dir = join(work, name);
  rmSync(dir, { recursive: true, force: true });
  mkdirSync(dir, { recursive: true });
  for (const f of readdirSync(runDir)) copyFileSync(join(runDir, f), join(dir, f));
  return dir;
}

// The native program sees none of the caller's A000_* settings, as the page's run does
// not; what it wrote to standard error is returned. Its exit code is the program's
// business, not a fault.
function runNative(program, args, cwd, env) {
  const own = Object.fromEntries(Object.entries(process.env).filter(([k]) => !k.startsWith('A000_')));
  const r = spawnSync(join(bin, program), args, {
    cwd,
    env: { ...own, A000_DISPLAY: 'none', ...env },
    encoding: 'utf8',
  });
  if (r.error) throw r.error;
  if (r.status === null) throw new Error(`${program} ended by ${r.signal}`);
  return r.stderr;
}

// Colour numbers and palette of an indexed PNG as RGBA bytes.
function pngToRgba(bytes) {
  const png = decode(bytes);
  assert.ok(png.palette && png.depth === 8, 'an 8-bit indexed PNG');
  const rgba = new Uint8Array(png.width * png.height * 4);
  for (let i = 0; i < png.width * png.height; ++i) {
    rgba.set([...png.palette[png.data[i]].slice(0, 3), 255], i * 4);
  }
  return { png, rgba };
}

const server = createServer(sirv(dist, { dev: true }));
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const url = `http://127.0.0.1:${server.address().port}/index.html`;

const browser = await chromium.launch({
  executablePath: browserPath,
  args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'],
});
let failed = 0;
let passed = 0;
async function check(name, body) {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  try {
    await page.goto(url);
    await page.waitForSelector('body[data-ready="1"]', { timeout: 20000 });
    await body(page);
    assert.deepEqual(errors, []);
    console.log(`ok: ${name}`);
    ++passed;
  } catch (e) {
    console.log(`FAILED: ${name}\n${e.stack ?? e}`);
    ++failed;
  } finally {
    await page.close();
  }
}

await check('vgademo: the canvas at a scripted snapshot is the headless snapshot', async (page) => {
  // At 5 s the lines bounce over the faded-in picture; the run ends before line 3.
  const script = '5 snap shot.png\n5.2 key Escape\n9 snap late.png\n';
  const env = { A000_SEED: '7', A000_TICKS: '524288', A000_SCRIPT: 'script.txt' };
  const dir = folder('vgademo');
  writeFileSync(join(dir, 'script.txt'), script);
  const said = runNative('vgademo', [], dir, env);
  assert.match(said, /^A000_SCRIPT=script\.txt: 1 event after the run ended at \d+\.\d\d s was not used: line 3 \(snap late\.png\)\n$/);
  const native = pngToRgba(readFileSync(join(dir, 'shot.png')));

  await page.evaluate(() => {
    window.shots = {};
    window.a000.onSnapshot = (name, canvas) => {
      const { width, height } = canvas;
      const data = canvas.getContext('2d').getImageData(0, 0, width, height).data;
      window.shots[name] = { width, height, data: Array.from(data) };
    };
  });
  const code = await page.evaluate(
    ([env, script]) => window.a000.run('vgademo', [], env, { 'script.txt': script }),
    [env, script],
  );
  assert.equal(code, 1, 'Escape ends vgademo with "By!" and exit code 1');
  assert.ok((await page.textContent('#messages')).includes(said.trim()), 'the page tells of line 3 as the program does');
  const shot = await page.evaluate(() => window.shots['shot.png']);
  assert.equal(shot.width, native.png.width);
  assert.equal(shot.height, native.png.height);
  const differing = shot.data.filter((v, i) => v !== native.rgba[i]).length;
  assert.equal(differing, 0, 'canvas bytes that differ from the headless snapshot');

  const written = await page.evaluate(async () => {
    const a = [...document.querySelectorAll('#files a')].find((l) => l.textContent === 'shot.png');
    return Array.from(new Uint8Array(await (await fetch(a.href)).arrayBuffer()));
  });
  const web = decode(new Uint8Array(written));
  assert.deepEqual(Array.from(web.data), Array.from(native.png.data));
  assert.deepEqual(web.palette, native.png.palette);
  assert.deepEqual(web.resolution, native.png.resolution);
});

// Each cutter on its demonstration's sheet, dropped as a PNG or as the PCX itself.
const cuts = [
  { cutter: 'framecut256', sheet: 'SHEET256.PCX', drop: 'png' },
  { cutter: 'framecut16', sheet: 'SHEET16.PCX', drop: 'pcx' },
];
for (const { cutter, sheet, drop } of cuts) {
  await check(`${cutter}: a dropped ${drop} sheet gives the native sprite files`, async (page) => {
    const dir = folder(cutter);
    runNative(cutter, [sheet, 'arrow'], dir, {});
    const expected = readdirSync(dir).filter((f) => /^[A-Z]_arrow$/.test(f)).sort();
    assert.ok(expected.length > 1, 'the native cutter cut several sprites');
    let dropped = readFileSync(join(dir, sheet));
    if (drop === 'png') {
      execFileSync(join(bin, 'pcxconv'), [sheet, 'sheet.png'], { cwd: dir });
      dropped = readFileSync(join(dir, 'sheet.png'));
    }
    const transfer = await page.evaluateHandle(
      ([name, bytes]) => {
        const t = new DataTransfer();
        t.items.add(new File([new Uint8Array(bytes)], name));
        return t;
      },
      [`sheet.${drop}`, Array.from(dropped)],
    );
    await page.dispatchEvent('#drop', 'drop', { dataTransfer: transfer });
    await page.click(cutter === 'framecut16' ? '#cut16' : '#cut256');
    // The cutter shows its marks and waits for a key.
    await page.waitForFunction(
      (c) => document.getElementById('status').textContent === `${c} running`, cutter);
    while (!(await page.textContent('#status')).includes('ended')) {
      await page.keyboard.press('Enter');
      await page.waitForTimeout(300);
    }
    assert.equal(await page.textContent('#status'), `${cutter} ended with exit code 0`);

    const names = await page.$$eval("#sprites a", (as) => as.map((a) => a.textContent));
    assert.deepEqual(names, expected);
    // What each link hands out; Chromium lets a page start only so many downloads, so
    // the first sprite and the joined set go through real downloads.
    const served = await page.evaluate(async () =>
      Promise.all([...document.querySelectorAll('#sprites a')].map(async (a) =>
        Array.from(new Uint8Array(await (await fetch(a.href)).arrayBuffer())))));
    const download = async (selector) => {
      const [d] = await Promise.all([page.waitForEvent('download'), page.click(selector)]);
      return readFileSync(await d.path());
    };
    expected.forEach((f, i) =>
      assert.ok(Buffer.from(served[i]).equals(readFileSync(join(dir, f))), `${f} as the native cutter wrote it`));
    assert.ok((await download('#sprites li:first-child a')).equals(readFileSync(join(dir, expected[0]))));
    const joined = Buffer.concat(expected.map((f) => readFileSync(join(dir, f))));
    assert.ok((await download('#joined')).equals(joined), 'the joined set');
  });
}

await browser.close();
server.close();
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
