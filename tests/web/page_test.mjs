// The web page in headless Chromium, against the native programs run headless:
//   - vgademo with a seed and a script: the canvas at the script's snapshot holds the
//     pixels of the native snapshot at the same moment, and the page's own snapshot
//     file holds the same colour numbers and palette;
//   - a dropped sheet cut by each cutter: every sprite file downloaded from the page,
//     and the joined set, are byte for byte those of the native cutter;
//   - egademo recorded in the page: the script downloaded from it replays natively
//     with every checkpoint agreeing (the page's digests are the desktop's), and its
//     link replays it in a page of its own; damaged, cut-short and other versions'
//     links run nothing and say why beside the canvas.
// node page_test.mjs DIST BIN RUN_DIR WORK; exit code 77 (skipped) with the reason
// when no Chromium is found (A000_CHROMIUM names one, else chromium on PATH).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { accessSync, constants, copyFileSync, mkdirSync, readFileSync, readdirSync, rmSync,
  writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { deflateSync } from 'node:zlib';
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

// The exit code and standard error of a native run.
function runNative(program, args, cwd, env) {
  try {
    execFileSync(join(bin, program), args, {
      cwd,
      env: { ...process.env, A000_DISPLAY: 'none', ...env },
      stdio: 'pipe',
    });
    return { status: 0, stderr: '' };
  } catch (e) {
    if (e.status === null) throw e; // the exit code is the program's business, not a fault
    return { status: e.status, stderr: e.stderr.toString() };
  }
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
  // At 5 s the lines bounce over the faded-in picture.
  const script = '5 snap shot.png\n5.2 key Escape\n';
  const env = { A000_SEED: '7', A000_TICKS: '524288', A000_SCRIPT: 'script.txt' };
  const dir = folder('vgademo');
  writeFileSync(join(dir, 'script.txt'), script);
  runNative('vgademo', [], dir, env);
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

await check('egademo: a run recorded in the page replays on the desktop and from its link', async (page) => {
  // The page's input comes from a script here, which the recording keeps as any input.
  const drive = '2.5 key Space\n3 mouse 300 200\n3.2 button 0 down\n3.3 button 0 up\n5 key Enter\n7 key Escape\n';
  await page.click('#record');
  const code = await page.evaluate(
    (drive) => window.a000.run('egademo', [], { A000_SPEED: 'max', A000_SCRIPT: 'drive.txt' }, { 'drive.txt': drive }),
    drive,
  );
  const script = await page.evaluate(async () => {
    const a = [...document.querySelectorAll('#files a')].find((l) => l.textContent === 'egademo-input.txt');
    return (await fetch(a.href)).text();
  });
  assert.match(script, /^# a000 input script\n# program: egademo\n# version: \S+\n# A000_SPEED=386\n/);
  for (const verb of ['key', 'mouse', 'button']) assert.match(script, new RegExp(`^[0-9.]+ ${verb} `, 'm'));
  const checks = script.split('\n').filter((l) => / expect /.test(l)).length;
  assert.ok(checks >= 8, `${checks} checkpoints`);

  const dir = folder('egademo-replay');
  writeFileSync(join(dir, 'run.txt'), script);
  const native = runNative('egademo', [], dir, { A000_SCRIPT: 'run.txt' });
  assert.equal(native.status, code, `the native replay ends as the page run did: ${native.stderr}`);
  assert.ok(native.stderr.includes(`A000_SCRIPT=run.txt: replayed: all ${checks} checkpoints agree\n`), native.stderr);

  await page.click('#copy-link');
  await page.waitForFunction(() => document.getElementById('link').value.includes('#replay='));
  const link = await page.inputValue('#link');
  const replay = await browser.newPage();
  try {
    await replay.goto(link);
    await replay.waitForSelector('body[data-replayed="1"]', { timeout: 120000 });
    assert.equal(await replay.textContent('#replay'), `replayed: all ${checks} checkpoints agree`);
  } finally {
    await replay.close();
  }
});

await check('links: damaged, cut short or of another version, they run nothing and say why', async (page) => {
  const fragment = (text) => '#replay=' + deflateSync(Buffer.from(text)).toString('base64url');
  const other = fragment('# a000 input script\n# program: egademo\n# version: v0.1-old\n1 key Escape\n');
  // Cut short to a length base64url still decodes.
  const cut = other.slice(0, other.length - 6 - ((other.length - 6 - 8) % 4 === 1 ? 1 : 0));
  const cases = [
    [other, /^A000_SCRIPT=replay\.txt:3: recorded by a000 v0\.1-old, this is a000 \S+ /],
    [cut, /^This link is damaged or cut short \(it does not inflate\); nothing was run\.$/],
    ['#replay=no*base64', /^This link is damaged or cut short \(its text is not base64url\)/],
    [fragment('1 key Escape\n'), /^This link is damaged or cut short \(it holds no recorded a000 run\)/],
  ];
  for (const [hash, said] of cases) {
    await page.goto('about:blank');
    await page.goto(url + hash);
    await page.waitForSelector('body[data-replayed="1"]', { timeout: 60000 });
    assert.match(await page.textContent('#replay'), said);
  }
});

await browser.close();
server.close();
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
