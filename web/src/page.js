// The page: runs the demonstrations, cuts dropped sheets with the cutters, and keeps
// the files the user brings and the programs write (in memory, nowhere else).
import { linkFragment, linkPrefix, scriptOfFragment } from './link.js';
import { Screen, runProgram } from './run.js';

const $ = (id) => document.getElementById(id);
const canvas = $('screen');
const stage = $('stage');
const screen = new Screen(canvas);

const packaged = new Map(); // the demonstrations' files, as shipped with the page
const userFiles = new Map(); // files brought or written here; they hide packaged ones
let running = null; // send(...) of the run under way
let sheet = null; // { name, bytes } of the dropped sheet
let recording = false; // whether runs keep their input as a script
let recorded = null; // the last run's recorded script
const demos = ['egademo', 'vgademo'];

const status = (text) => ($('status').textContent = text);
const message = (text) => {
  const box = $('messages');
  box.textContent += text + '\n';
  box.scrollTop = box.scrollHeight;
};

// The canvas at 4:3 in the stage: the largest that fits, or a whole multiple of the
// screen's width when that fills at least 7/8 of it, so that every column is as wide.
function layout() {
  const w0 = Math.min(stage.clientWidth, (stage.clientHeight * 4) / 3);
  const whole = Math.floor(w0 / screen.size[0]) * screen.size[0];
  const w = whole > 0 && whole * 8 >= w0 * 7 ? whole : Math.floor(w0);
  canvas.style.width = `${w}px`;
  canvas.style.height = `${Math.floor((w * 3) / 4)}px`;
}
new ResizeObserver(layout).observe(stage);
canvas.addEventListener('screensize', layout);

function toggleFullScreen() {
  if (document.fullscreenElement) document.exitFullscreen();
  else stage.requestFullscreen();
}

function downloadUrl(bytes) {
  return URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
}

function download(name, bytes) {
  const a = document.createElement('a');
  a.href = downloadUrl(bytes);
  a.download = name;
  a.click();
}

function showFiles() {
  const list = $('files');
  list.replaceChildren();
  for (const [name, bytes] of [...userFiles].sort()) {
    const item = document.createElement('li');
    const a = document.createElement('a');
    a.href = downloadUrl(bytes);
    a.download = name;
    a.textContent = name;
    item.append(a, ` (${bytes.length} bytes)`);
    list.append(item);
  }
}

function setRunning(send) {
  running = send;
  for (const id of ['run-egademo', 'run-vgademo', 'cut16', 'cut256', 'use-set'])
    $(id).disabled = !!send || (id.startsWith('cut') && !sheet);
  $('stop').disabled = !send;
  $('snapshot').disabled = !send;
}

let snapshots = 0;

// The line beside the canvas: how a replay went, or why it could not run.
function showReplay(text, bad) {
  const box = $('replay');
  box.textContent = text;
  box.classList.toggle('bad', !!bad);
}

// Runs a program on the page's files; resolves to its exit code. `extra` files are
// there for this run only; a quiet run leaves the status line to the run before it;
// `onLine` sees every line the run writes.
async function run(name, args = [], env = {}, { extra = new Map(), quiet = false, onLine = () => {} } = {}) {
  const files = new Map([...packaged, ...userFiles, ...extra]);
  const recordAs = recording ? `${name}-input.txt` : null;
  if (recordAs) env = { ...env, A000_RECORD_INPUT: recordAs };
  if (!quiet) status(`${name} running`);
  canvas.focus();
  let result;
  try {
    result = await runProgram(screen, name, args, files, {
      env,
      onOutput: (line) => {
        message(line);
        onLine(line);
      },
      onFile: (file, bytes, shown) => {
        userFiles.set(file, bytes);
        showFiles();
        window.a000.onSnapshot?.(file, shown());
        if (file.startsWith('snapshot-')) download(file, bytes);
      },
      onAltEnter: toggleFullScreen,
      control: setRunning,
    });
  } catch (e) {
    status(`${name} stopped by a fault: ${e}`);
    throw e;
  }
  const { code, written } = result;
  for (const [file, bytes] of written) userFiles.set(file, bytes);
  showFiles();
  if (recordAs && written.has(recordAs) && demos.includes(name)) {
    recorded = new TextDecoder().decode(written.get(recordAs));
    $('copy-link').disabled = false;
  }
  if (!quiet || code !== 0) status(`${name} ended with exit code ${code}`);
  return code;
}

function useSheet(name, bytes) {
  sheet = { name, bytes };
  $('sheet-name').textContent = `Sheet: ${name} (${bytes.length} bytes)`;
  setRunning(running);
}

// The program a sheet is converted for: the demonstration the cut set goes to (its
// palette, and the cutter's kind of PCX), or the cutter alone (the sheet's own numbers
// where they serve it).
function convertFor(cutter) {
  if ($('convert-for').value === 'cutter') return cutter;
  return cutter === 'framecut16' ? 'egademo' : 'vgademo';
}

// Cuts the sheet with a cutter: the dropped file, PNG or PCX, goes to SHEET.PCX first
// through pcxconv's conversion for that cutter's program, which says what it did and
// what the cutter will find, and refuses what pcxconv refuses.
async function cut(cutter) {
  const spriteName = $('sprite-name').value.trim() || 'arrow';
  const pcx = 'SHEET.PCX';
  const program = convertFor(cutter);
  $('cut-result').hidden = true;
  userFiles.set(sheet.name, sheet.bytes);
  message(`pcxconv --for ${program} ${sheet.name} ${pcx}`);
  if ((await run('sheet2pcx', ['--for', program, sheet.name, pcx])) !== 0) return;
  const spriteFile = new RegExp(`^[A-Z]_${spriteName.replace(/[^\w]/g, '\\$&')}$`, 'i');
  for (const name of [...userFiles.keys()]) if (spriteFile.test(name)) userFiles.delete(name);
  message(`${cutter}: press a key when you have seen the marks.`);
  await run(cutter, [pcx, spriteName]);
  await showCut(cutter, spriteName, [...userFiles.keys()].filter((n) => spriteFile.test(n)).sort());
}

async function showCut(cutter, spriteName, names) {
  const list = $('sprites');
  list.replaceChildren();
  const parts = names.map((n) => userFiles.get(n));
  names.forEach((name, i) => {
    const item = document.createElement('li');
    const a = document.createElement('a');
    a.href = downloadUrl(parts[i]);
    a.download = name;
    a.textContent = name;
    item.append(a, ` (${parts[i].length} bytes)`);
    list.append(item);
  });
  const joined = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  parts.reduce((at, p) => (joined.set(p, at), at + p.length), 0);
  const setName = cutter === 'framecut16' ? 'PRILIP.SPR' : 'MOUSE256.SPR';
  const demo = cutter === 'framecut16' ? 'egademo' : 'vgademo';
  $('joined').href = downloadUrl(joined);
  $('joined').download = `${spriteName.toUpperCase()}.SPR`;
  $('use-set').textContent = `Run ${demo} with this set as ${setName}`;
  $('use-set').onclick = () => {
    userFiles.set(setName, joined);
    showFiles();
    run(demo);
  };
  if (names.length === 0) return;
  // The cut as sprview shows it, in the sheet's palette.
  const contact = 'contact-sheet.png';
  const format = cutter === 'framecut16' ? 'planar' : 'bpp';
  const code = await run('contactsheet', [format, 'cut.spr', 'SHEET.PCX', contact], {}, {
    extra: new Map([['cut.spr', joined]]),
    quiet: true,
  });
  if (code === 0) {
    $('contact-sheet').src = URL.createObjectURL(new Blob([userFiles.get(contact)], { type: 'image/png' }));
  }
  $('cut-result').hidden = false;
}

async function loadPackaged() {
  const names = await (await fetch('files/index.json')).json();
  await Promise.all(
    names.map(async (name) => {
      packaged.set(name, new Uint8Array(await (await fetch(`files/${name}`)).arrayBuffer()));
    }),
  );
}

$('run-egademo').onclick = () => run('egademo');
$('run-vgademo').onclick = () => run('vgademo');
$('stop').onclick = () => running?.('stop');
$('snapshot').onclick = () => running?.('snap', `snapshot-${++snapshots}.png`);
$('fullscreen').onclick = toggleFullScreen;
$('record').onclick = () => {
  recording = !recording;
  $('record').setAttribute('aria-pressed', String(recording));
  message(recording ? 'Recording the input of the next runs.' : 'Recording off.');
};
$('copy-link').onclick = async () => {
  const link = $('link');
  link.value = location.href.split('#')[0] + (await linkFragment(recorded));
  link.hidden = false;
  link.select();
  try {
    await navigator.clipboard.writeText(link.value);
    status('The link to the recorded run is copied.');
  } catch {
    status('The link to the recorded run is below the buttons; copy it from there.');
  }
};

// A link to a recorded run: the run replayed, and beside the canvas whether every
// checkpoint agreed, or the first that did not, or why it could not run.
async function replayLink(fragment) {
  let link;
  try {
    link = await scriptOfFragment(fragment);
  } catch (e) {
    showReplay(e.message, true);
    return;
  }
  if (!demos.includes(link.program)) {
    showReplay(`This link replays ${link.program}, which this page does not run; nothing was run.`, true);
    return;
  }
  const file = 'replay.txt';
  const label = `A000_SCRIPT=${file}`;
  let verdict = null;
  let failure = null;
  userFiles.set(file, new TextEncoder().encode(link.script));
  showReplay(`Replaying ${link.program}…`);
  const code = await run(link.program, [], { A000_SCRIPT: file }, {
    onLine: (line) => {
      if (line.startsWith(`${label}: replayed: `)) verdict = line.slice(label.length + 2);
      else if (line.startsWith(label) && !failure) failure = line;
    },
  });
  if (verdict && code !== 2 && code !== 3) showReplay(verdict);
  else showReplay(failure ?? `${link.program} ended with exit code ${code} before its checkpoints`, true);
}
$('cut16').onclick = () => cut('framecut16');
$('cut256').onclick = () => cut('framecut256');

async function takeFile(file) {
  useSheet(file.name, new Uint8Array(await file.arrayBuffer()));
}
const drop = $('drop');
drop.addEventListener('dragover', (e) => {
  e.preventDefault();
  drop.classList.add('over');
});
drop.addEventListener('dragleave', () => drop.classList.remove('over'));
drop.addEventListener('drop', (e) => {
  e.preventDefault();
  drop.classList.remove('over');
  if (e.dataTransfer.files.length) takeFile(e.dataTransfer.files[0]);
});
$('sheet-file').addEventListener('change', (e) => {
  if (e.target.files.length) takeFile(e.target.files[0]);
});

// For scripts driving the page: run a program with settings and files of one's own.
window.a000 = {
  run: async (name, args = [], env = {}, files = {}) => {
    for (const [file, text] of Object.entries(files)) userFiles.set(file, new TextEncoder().encode(text));
    const lines = [];
    const code = await run(name, args, env, { onLine: (line) => lines.push(line) });
    window.a000.lines = lines;
    return code;
  },
  lines: [],
  onSnapshot: null,
};

canvas.tabIndex = 0;
loadPackaged().then(
  () => {
    setRunning(null);
    status('Ready: run a demonstration, or drop a sheet to cut.');
    document.body.dataset.ready = '1';
    if (location.hash.startsWith(linkPrefix))
      replayLink(location.hash).finally(() => (document.body.dataset.replayed = '1'));
  },
  (e) => status(`The demonstrations' files did not load: ${e}`),
);
