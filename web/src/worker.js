// The page's worker: runs the programs' modules off the page's main thread and draws
// their screens into the page's canvas, handed to it as an OffscreenCanvas. A fresh
// module for every run; its file system is filled from the files the page sends and
// read back after the run. The page's keyboard and mouse come as messages.
//
// From the page: { canvas } once, { run: { name, args, files, env } }, { input: fields }.
// To the page: { output }, { file, bytes, shown } (a snapshot as it is written, with
// the canvas's pixels then), { screen: [width, height] }, { ended: { code, written } },
// { failed }.
import './png.js';
import { sha256 } from '@noble/hashes/sha2.js';
import { bytesToHex } from '@noble/hashes/utils.js';

const compiled = new Map(); // program name -> its compiled WebAssembly module

async function moduleFactory(name) {
  // Not a literal, so that the bundler leaves the modules to be loaded when run.
  const url = new URL(`${name}.js`, self.location.href).href;
  const factory = (await import(url)).default;
  if (!compiled.has(name)) {
    compiled.set(name, WebAssembly.compileStreaming(fetch(new URL(`${name}.wasm`, self.location.href))));
  }
  return { factory, wasm: await compiled.get(name) };
}

let canvas = null; // the page's canvas
let context = null;

// The canvas's side of the web host: draws what the module presents and hands it the
// input that came since it last asked. A presented frame is drawn at the browser's
// next animation frame, the last one presented by then; nothing is drawn while no new
// frame comes.
class CanvasHost {
  constructor(onFile) {
    this.lines = [];
    this.onFile = onFile;
    this.frame = null; // the frame presented and not yet drawn
    this.request = 0; // the animation frame requested
    this.wake = null; // ends the module's wait for input
    this.drawn = null; // ends the module's sleep once the frame is drawn
    this.frameWait = null; // { end, done }: a sleep that the first frame from `end` ends
    this.atFrame = false; // the module runs, woken by the animation frame under way
    this.image = null; // { buffer, rgba, data }: the image data drawn from
    this.frameTime = null; // the time of the last animation frame
    this.framePeriod = 1000 / 60; // the shortest time seen between two, at most a 60th s
  }

  // The module's RGBA picture at `rgba` in its memory (heap() gives that memory, which
  // may have grown since) changed in rows top to bottom - 1. Woken by an animation
  // frame, the module presents for that frame: what it presents until it next sleeps
  // is drawn then, at that frame.
  draw(heap, rgba, width, height, top, bottom) {
    const f = this.frame;
    if (f && f.rgba === rgba && f.width === width && f.height === height) {
      f.top = Math.min(f.top, top);
      f.bottom = Math.max(f.bottom, bottom);
    } else {
      this.frame = { heap, rgba, width, height, top, bottom };
    }
    if (!this.atFrame) this.awaitFrame();
  }

  awaitFrame() {
    if (!this.request) this.request = requestAnimationFrame((time) => this.onFrame(time));
  }

  // The animation frame of `time`: the frame presented is drawn (which may wake the
  // module), or a sleep that ends by then ends.
  onFrame(time) {
    this.request = 0;
    if (this.frameTime !== null && time - this.frameTime > 2)
      this.framePeriod = Math.min(this.framePeriod, time - this.frameTime);
    this.frameTime = time;
    const w = this.frameWait;
    if (this.flush() || !w) return;
    if (time < w.end) return this.awaitFrame();
    this.atFrame = true;
    w.done();
  }

  // The first animation frame after `now`, as far as the frames seen tell; null before
  // the first.
  nextFrameAfter(now) {
    if (this.frameTime === null) return null;
    const p = this.framePeriod;
    return this.frameTime + Math.max(1, Math.ceil((now - this.frameTime) / p)) * p;
  }

  // The module goes to sleep or to wait: what it presented at the animation frame that
  // woke it is drawn at that frame.
  leaveFrame() {
    if (!this.atFrame) return;
    this.atFrame = false;
    this.flush();
  }

  // Draws the rows presented and not drawn yet; false when there were none.
  flush() {
    const f = this.frame;
    if (!f) return false;
    this.frame = null;
    if (canvas.width !== f.width || canvas.height !== f.height) {
      canvas.width = f.width;
      canvas.height = f.height;
      postMessage({ screen: [f.width, f.height] });
    }
    context.putImageData(this.imageOf(f), 0, 0, 0, f.top, f.width, f.bottom - f.top);
    this.drawn?.();
    return true;
  }

  // The frame's picture as image data over the module's memory, made again only when
  // the picture moved or the memory grew.
  imageOf(f) {
    const buffer = f.heap().buffer;
    const i = this.image;
    if (!i || i.buffer !== buffer || i.rgba !== f.rgba || i.data.width !== f.width ||
        i.data.height !== f.height) {
      const pixels = new Uint8ClampedArray(buffer, f.rgba, f.width * f.height * 4);
      this.image = { buffer, rgba: f.rgba, data: new ImageData(pixels, f.width, f.height) };
    }
    return this.image.data;
  }

  poll() {
    if (!this.lines.length) return null;
    const text = this.lines.join('\n');
    this.lines = [];
    return text;
  }

  // The module's sleep: wakeUp() after `ms`. While a presented frame waits to be
  // drawn, the sleep ends as that frame is drawn, unless `ms` ends a frame or more
  // later: the page wakes once a drawn frame rather than once a drawn frame and once a
  // retrace. With no frame waiting, a sleep that ends before the next animation frame
  // is not slept (whatever the module presents until then is drawn at that frame, as it
  // would have been after the sleep), and one that ends by the frame after is ended by
  // that frame rather than by a timer of its own. A hidden page draws nothing, and the
  // time ends the sleep then.
  sleep(ms, wakeUp) {
    this.leaveFrame();
    const end = performance.now() + ms;
    const byNextFrames = () => {
      const next = this.nextFrameAfter(performance.now());
      return next !== null && end <= next + this.framePeriod;
    };
    if (!this.frame && ms > 0) {
      const next = this.nextFrameAfter(performance.now());
      if (next !== null && end <= next) return wakeUp();
    }
    let timer = 0;
    const done = () => {
      clearTimeout(timer);
      this.drawn = null;
      this.frameWait = null;
      wakeUp();
    };
    const byFrame = () => {
      this.frameWait = { end, done };
      this.awaitFrame();
    };
    if (ms <= 0 || (!this.frame && !byNextFrames())) {
      timer = setTimeout(done, ms);
      return;
    }
    timer = setTimeout(done, Math.max(ms, 100));
    if (!this.frame) return byFrame();
    this.drawn = () => {
      this.drawn = null;
      const left = end - performance.now();
      if (left < this.framePeriod) return done();
      if (byNextFrames()) return byFrame();
      clearTimeout(timer);
      timer = setTimeout(done, left);
    };
  }

  // Resolves when there is input to poll or after `ms`, whichever is first.
  inputOrTimeout(ms) {
    this.leaveFrame();
    if (this.lines.length) return Promise.resolve();
    return new Promise((resolve) => {
      const timer = setTimeout(() => this.wake(), ms);
      this.wake = () => {
        clearTimeout(timer);
        this.wake = null;
        resolve();
      };
    });
  }

  // The screen checks' SHA-256, in hex (web/page_sha256.cpp).
  sha256(bytes) {
    return bytesToHex(sha256(bytes));
  }

  // A snapshot is taken of the screen shown: the canvas holds it when the page hears of it.
  fileWritten(path) {
    this.flush();
    this.onFile(path);
  }

  send(fields) {
    this.lines.push(fields.join('\t'));
    this.wake?.();
  }
}

function sameBytes(a, b) {
  if (!a || !b || a.length !== b.length) return false;
  for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
  return true;
}

// Runs `name` with `args` in the folder /run holding `files` (a Map of name -> bytes),
// the A000_* settings `env` in its environment; resolves to the exit code and the
// files the run wrote or changed.
async function runProgram(host, { name, args, files, env }) {
  const { factory, wasm } = await moduleFactory(name);
  const output = (text) => postMessage({ output: text.replace(/\r/g, '') });
  const mod = await factory({
    a000: host,
    print: output,
    printErr: output,
    noInitialRun: true,
    // The C library reads its environment once, as the module starts.
    preRun: [(m) => Object.assign(m.ENV, { A000_CONSOLE: 'utf8', ...env })],
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(wasm, imports).then((instance) => receive(instance));
      return {};
    },
  });
  host.onFile = (path) => {
    const bytes = mod.FS.readFile(path);
    const shown = context.getImageData(0, 0, canvas.width, canvas.height);
    postMessage({ file: path.replace(/^.*\//, ''), bytes, shown });
  };
  mod.FS.mkdir('/run');
  for (const [file, bytes] of files) mod.FS.writeFile(`/run/${file}`, bytes);
  mod.FS.chdir('/run');

  // argv as C strings, argv[0] the program's name.
  const argv = [name, ...args];
  const pointers = argv.map((a) => {
    const size = mod.lengthBytesUTF8(a) + 1;
    const p = mod._malloc(size);
    mod.stringToUTF8(a, p, size);
    return p;
  });
  const argvArray = mod._malloc(4 * (argv.length + 1));
  pointers.forEach((p, i) => mod.setValue(argvArray + 4 * i, p, 'i32'));
  mod.setValue(argvArray + 4 * argv.length, 0, 'i32');
  const code = await mod.ccall('main', 'number', ['number', 'number'], [argv.length, argvArray], {
    async: true,
  });

  const written = new Map();
  for (const file of mod.FS.readdir('/run')) {
    if (file === '.' || file === '..') continue;
    if (!mod.FS.isFile(mod.FS.stat(`/run/${file}`).mode)) continue;
    const bytes = mod.FS.readFile(`/run/${file}`);
    if (!sameBytes(bytes, files.get(file))) written.set(file, bytes);
  }
  return { code, written };
}

let host = null; // the run's, while one lasts; input before its module is ready waits in it

onmessage = async ({ data }) => {
  if (data.canvas) {
    canvas = data.canvas;
    context = canvas.getContext('2d', { alpha: false });
  } else if (data.input) {
    host?.send(data.input);
  } else if (data.run) {
    host = new CanvasHost();
    try {
      postMessage({ ended: await runProgram(host, data.run) });
    } catch (e) {
      postMessage({ failed: String(e) });
    } finally {
      host.flush();
      host = null;
    }
  }
};
