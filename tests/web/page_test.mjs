// The web page in headless Chromium, against the native programs run headless:
//   - vgademo with a seed and a script: the canvas at the script's snapshot holds the
//     pixels of the native snapshot at the same moment, and the page's own snapshot
//     file holds the same colour numbers and palette;
//   - a dropped sheet cut by each cutter: every sprite file downloaded from the page,
//     and the joined set, are byte for byte those of the native cutter, and the
//     page's picture of the cut is sprview's contact sheet in the sheet's palette;
//   - an RGB sheet is converted for the cutter whose button was pressed, saying what
//     pcxconv says; a file pcxconv refuses is refused with pcxconv's message;
//   - egademo recorded in the page: the script downloaded from it replays natively
//     with every checkpoint agreeing (the page's digests are the desktop's), and its
//     link replays it in a page of its own; damaged, cut-short and other versions'
//     links run nothing and say why beside the canvas.
// node page_test.mjs DIST BIN RUN_DIR WORK; exit code 77 (skipped) with the reason
// when no Chromium is found (A000_CHROMIUM names one, else chromium on PATH).
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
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
const { decode, encode } = require('fast-png');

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
// not; its exit code and what it wrote to standard error are returned. Its exit code
// is the program's business, not a fault.
function runNative(program, args, cwd, env) {
  const own = Object.fromEntries(Object.entries(process.env).filter(([k]) => !k.startsWith('A000_')));
  const r = spawnSync(join(bin, program), args, {
    cwd,
    env: { ...own, A000_DISPLAY: 'none', ...env },
    encoding: 'utf8',
  });
  if (r.error) throw r.error;
  if (r.status === null) throw new Error(`${program} ended by ${r.signal}`);
  return { status: r.status, stderr: r.stderr };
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
  const said = runNative('vgademo', [], dir, env).stderr;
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

await check('egademo: the page writes a snapshot as headless does, 4 bits a pixel', async (page) => {
  // At 2 s the heart pulses over the first picture.
  const script = '2 snap shot.png\n2.2 key Escape\n';
  const env = { A000_SEED: '7', A000_TICKS: '524288', A000_SCRIPT: 'script.txt' };
  const dir = folder('egademo');
  writeFileSync(join(dir, 'script.txt'), script);
  runNative('egademo', [], dir, env);
  const native = decode(readFileSync(join(dir, 'shot.png')));
  assert.equal(native.depth, 4, 'the headless snapshot of 16 colours');
  const code = await page.evaluate(
    ([env, script]) => window.a000.run('egademo', [], env, { 'script.txt': script }),
    [env, script],
  );
  assert.equal(code, 1, 'Escape ends egademo with "By!" and exit code 1');
  const written = await page.evaluate(async () => {
    const a = [...document.querySelectorAll('#files a')].find((l) => l.textContent === 'shot.png');
    return Array.from(new Uint8Array(await (await fetch(a.href)).arrayBuffer()));
  });
  const web = decode(new Uint8Array(written));
  assert.equal(web.depth, 4, "the page's snapshot of 16 colours");
  assert.deepEqual(Array.from(web.data), Array.from(native.data));
  assert.deepEqual(web.palette, native.palette);
  assert.deepEqual(web.resolution, native.resolution);
});

// Drops a file on the page and presses a cutter's button.
async function dropAndCut(page, name, bytes, cutter) {
  const transfer = await page.evaluateHandle(
    ([n, b]) => {
      const t = new DataTransfer();
      t.items.add(new File([new Uint8Array(b)], n));
      return t;
    },
    [name, Array.from(bytes)],
  );
  await page.dispatchEvent('#drop', 'drop', { dataTransfer: transfer });
  await page.waitForFunction(() => !document.getElementById('cut256').disabled);
  await page.click(cutter === 'framecut16' ? '#cut16' : '#cut256');
}

// Presses Enter while the cutter shows its marks, until a run ends; the status then.
async function keysUntilEnded(page) {
  while (!(await page.textContent('#status')).includes('ended')) {
    await page.keyboard.press('Enter');
    await page.waitForTimeout(300);
  }
  return page.textContent('#status');
}

const served = (page, selector) =>
  page.evaluate(async (s) => Promise.all([...document.querySelectorAll(s)].map(async (a) =>
    Array.from(new Uint8Array(await (await fetch(a.href ?? a.src)).arrayBuffer())))), selector);

// Each cutter on its demonstration's sheet, dropped as a PNG or as the PCX itself.
const cuts = [
  { cutter: 'framecut256', sheet: 'SHEET256.PCX', drop: 'png' },
  { cutter: 'framecut16', sheet: 'SHEET16.PCX', drop: 'pcx' },
];
for (const { cutter, sheet, drop } of cuts) {
  await check(`${cutter}: a dropped ${drop} sheet gives the native sprite files`, async (page) => {
    // The page converts for the demonstration the set goes to, as pcxconv --for does.
    const dir = folder(cutter);
    const demo = cutter === 'framecut16' ? 'egademo' : 'vgademo';
    let dropName = sheet;
    if (drop === 'png') {
      execFileSync(join(bin, 'pcxconv'), [sheet, 'sheet.png'], { cwd: dir });
      dropName = 'sheet.png';
    }
    const dropped = readFileSync(join(dir, dropName));
    execFileSync(join(bin, 'pcxconv'), ['--for', demo, dropName, 'SHEET.PCX'], { cwd: dir });
    runNative(cutter, ['SHEET.PCX', 'arrow'], dir, {});
    const expected = readdirSync(dir).filter((f) => /^[A-Z]_arrow$/.test(f)).sort();
    assert.ok(expected.length > 1, 'the native cutter cut several sprites');
    await dropAndCut(page, `sheet.${drop}`, dropped, cutter);
    // The cutter shows its marks and waits for a key.
    await page.waitForFunction(
      (c) => document.getElementById('status').textContent === `${c} running`, cutter);
    assert.equal(await keysUntilEnded(page), `${cutter} ended with exit code 0`);

    const names = await page.$$eval("#sprites a", (as) => as.map((a) => a.textContent));
    assert.deepEqual(names, expected);
    // What each link hands out; Chromium lets a page start only so many downloads, so
    // the first sprite and the joined set go through real downloads.
    const files = await served(page, '#sprites a');
    const download = async (selector) => {
      const [d] = await Promise.all([page.waitForEvent('download'), page.click(selector)]);
      return readFileSync(await d.path());
    };
    expected.forEach((f, i) =>
      assert.ok(Buffer.from(files[i]).equals(readFileSync(join(dir, f))), `${f} as the native cutter wrote it`));
    assert.ok((await download('#sprites li:first-child a')).equals(readFileSync(join(dir, expected[0]))));
    const joined = Buffer.concat(expected.map((f) => readFileSync(join(dir, f))));
    assert.ok((await download('#joined')).equals(joined), 'the joined set');

    // The picture of the cut: sprview's contact sheet of the set in the sheet's palette.
    writeFileSync(join(dir, 'set.spr'), joined);
    execFileSync(join(bin, 'sprview'), ['--palette', 'SHEET.PCX', 'set.spr', 'contact.png'], { cwd: dir });
    const native = decode(readFileSync(join(dir, 'contact.png')));
    await page.waitForFunction(() => {
      const img = document.getElementById('contact-sheet');
      return img.src && img.complete && img.naturalWidth > 0;
    });
    const [shown] = await served(page, '#contact-sheet');
    const web = decode(new Uint8Array(shown));
    assert.equal(web.width, native.width);
    assert.equal(web.height, native.height);
    assert.deepEqual(Array.from(web.data), Array.from(native.data), 'the contact sheet');
  });
}

// A 320x200 RGB sheet of a few colours, as an editor exports it: three white frames
// along the top with red sprites, a blue bar below.
function rgbSheet() {
  const w = 320, h = 200;
  const data = new Uint8Array(w * h * 3);
  const put = (x, y, c) => data.set(c, (y * w + x) * 3);
  const frames = [[0, 17, 17], [19, 40, 13], [42, 55, 21]];
  for (const [x1, x2, y2] of frames) {
    for (let x = x1; x <= x2; ++x) put(x, 0, [255, 255, 255]), put(x, y2, [255, 255, 255]);
    for (let y = 0; y <= y2; ++y) put(x1, y, [255, 255, 255]), put(x2, y, [255, 255, 255]);
    for (let y = 3; y < y2 - 2; ++y) for (let x = x1 + 3; x < x2 - 2; ++x) put(x, y, [255, 0, 0]);
  }
  for (let y = 150; y < 170; ++y) for (let x = 0; x < w; ++x) put(x, y, [0, 0, 200]);
  return encode({ width: w, height: h, data, depth: 8, channels: 3 });
}

// For vgademo's palette (the page's default) and for the cutter alone.
for (const [choice, program] of [['demo', 'vgademo'], ['cutter', 'framecut256']]) {
await check(`framecut256: an RGB sheet is converted as pcxconv --for ${program} converts it`, async (page) => {
  const dir = folder(`rgb-sheet-${choice}`);
  writeFileSync(join(dir, 'sheet.png'), rgbSheet());
  const said = execFileSync(join(bin, 'pcxconv'), ['--for', program, 'sheet.png', 'SHEET.PCX'],
    { cwd: dir }).toString();
  runNative('framecut256', ['SHEET.PCX', 'arrow'], dir, {});
  const expected = readdirSync(dir).filter((f) => /^[A-Z]_arrow$/.test(f)).sort();
  assert.deepEqual(expected, ['A_arrow', 'B_arrow', 'C_arrow']);

  await page.selectOption('#convert-for', choice);
  await dropAndCut(page, 'sheet.png', readFileSync(join(dir, 'sheet.png')), 'framecut256');
  await page.waitForFunction(() => document.getElementById('status').textContent === 'framecut256 running');
  assert.equal(await keysUntilEnded(page), 'framecut256 ended with exit code 0');
  const messages = await page.textContent('#messages');
  for (const line of said.trim().split('\n')) assert.ok(messages.includes(line), `the page says: ${line}`);
  assert.ok(messages.includes('framecut256 will cut 3 sprites: A 16×16, B 20×12, C 12×20'));
  assert.deepEqual(await page.$$eval('#sprites a', (as) => as.map((a) => a.textContent)), expected);
  const files = await served(page, '#sprites a');
  expected.forEach((f, i) =>
    assert.ok(Buffer.from(files[i]).equals(readFileSync(join(dir, f))), `${f} as the native cutter wrote it`));
});
}

await check('a JPEG named .png is refused with pcxconv\'s message', async (page) => {
  const jpeg = Uint8Array.from([0xff, 0xd8, 0xff, 0xe0, 0, 16, 0x4a, 0x46, 0x49, 0x46, 0, 1]);
  await dropAndCut(page, 'photo.png', jpeg, 'framecut256');
  await page.waitForFunction(() => document.getElementById('status').textContent.includes('ended'));
  assert.equal(await page.textContent('#status'), 'sheet2pcx ended with exit code 1');
  assert.ok((await page.textContent('#messages')).includes(
    'pcxconv: photo.png: a JPEG picture, not a PNG or PCX picture'));
  assert.equal(await page.$eval('#cut-result', (e) => e.hidden), true);
  const names = await page.$$eval('#files a', (as) => as.map((a) => a.textContent));
  assert.ok(!names.includes('SHEET.PCX'), 'no SHEET.PCX written');
});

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
