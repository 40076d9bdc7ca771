// Runs one of the programs' modules for the page. The modules run in the page's worker
// (worker.js), which draws into the canvas: the page's main thread only sends it the
// runs and the keyboard and mouse, and hears what the runs say and write.

// A run the worker reports a fault of: its text as the worker gave it.
class RunFault extends Error {
  toString() {
    return this.message;
  }
}

// The screen pixel under a point of the canvas, clamped to the edge pixels; `size` is
// the screen's [width, height].
function pixelAt(canvas, size, clientX, clientY) {
  const r = canvas.getBoundingClientRect();
  const at = (v, start, length, pixels) =>
    Math.min(pixels - 1, Math.max(0, Math.floor(((v - start) * pixels) / length)));
  return [at(clientX, r.left, r.width, size[0]), at(clientY, r.top, r.height, size[1])];
}

// DOM buttons are 0 left, 1 middle, 2 right; the mouse driver's 0 left, 1 right, 2 middle.
const driverButton = [0, 2, 1];

function listenTo(screen, send, onAltEnter) {
  const { canvas } = screen;
  const onKey = (e) => {
    if (e.target instanceof HTMLInputElement || e.ctrlKey || e.metaKey) return;
    e.preventDefault();
    if (e.key === 'Enter' && e.altKey) {
      if (!e.repeat) onAltEnter();
      return;
    }
    send('key', e.key, e.code);
  };
  const onMove = (e) => send('mouse', ...pixelAt(canvas, screen.size, e.clientX, e.clientY));
  const onButton = (e) => {
    if (driverButton[e.button] === undefined) return;
    e.preventDefault();
    onMove(e);
    send('button', driverButton[e.button], e.type === 'pointerdown' ? 1 : 0);
  };
  const noMenu = (e) => e.preventDefault();
  document.addEventListener('keydown', onKey);
  canvas.addEventListener('pointermove', onMove);
  canvas.addEventListener('pointerdown', onButton);
  canvas.addEventListener('pointerup', onButton);
  canvas.addEventListener('contextmenu', noMenu);
  return () => {
    document.removeEventListener('keydown', onKey);
    canvas.removeEventListener('pointermove', onMove);
    canvas.removeEventListener('pointerdown', onButton);
    canvas.removeEventListener('pointerup', onButton);
    canvas.removeEventListener('contextmenu', noMenu);
  };
}

// The page's canvas, handed to the worker for good, and the worker. `size` is the
// screen's width and height as last drawn; the canvas gets a 'screensize' event when
// they change.
export class Screen {
  constructor(canvas) {
    this.canvas = canvas;
    this.size = [canvas.width, canvas.height];
    this.worker = new Worker(new URL('worker.js', document.baseURI), { type: 'module' });
    const offscreen = canvas.transferControlToOffscreen();
    this.worker.postMessage({ canvas: offscreen }, [offscreen]);
    this.run = null; // the handlers of the run under way
    this.worker.onmessage = ({ data }) => {
      if (data.screen) {
        this.size = data.screen;
        canvas.dispatchEvent(new Event('screensize'));
      } else {
        this.run?.(data);
      }
    };
    // The worker itself failing (its script did not load, say) ends the run under way.
    this.worker.onerror = (e) => this.run?.({ failed: `the page's worker failed: ${e.message}` });
  }

  // The pixels shown at a snapshot, as a canvas of their own.
  static copyOf(shown) {
    const copy = document.createElement('canvas');
    copy.width = shown.width;
    copy.height = shown.height;
    copy.getContext('2d').putImageData(shown, 0, 0);
    return copy;
  }
}

// Runs `name` with `args` in the folder /run holding `files` (a Map of name -> bytes).
// Returns the exit code and the files the run wrote or changed. `options`: env (the
// A000_* settings), onOutput(line), onFile(name, bytes, shown) for a snapshot as it is
// written (shown() gives a canvas with the pixels the page showed then), onAltEnter(),
// and control, which receives send(...) for the page's own input ("stop", "snap NAME")
// while the run lasts.
export async function runProgram(screen, name, args, files, options) {
  const send = (...fields) => screen.worker.postMessage({ input: fields });
  const ended = new Promise((resolve, reject) => {
    screen.run = (data) => {
      if (data.output !== undefined) options.onOutput?.(data.output);
      else if (data.file) options.onFile?.(data.file, data.bytes, () => Screen.copyOf(data.shown));
      else if (data.ended) resolve(data.ended);
      else if (data.failed) reject(new RunFault(data.failed));
    };
  });
  screen.worker.postMessage({ run: { name, args, files, env: options.env ?? {} } });
  // Input from the start: keys pressed while the module loads are typed ahead.
  const stopListening = listenTo(screen, send, options.onAltEnter ?? (() => {}));
  options.control?.(send);
  try {
    return await ended;
  } finally {
    screen.run = null;
    stopListening();
    options.control?.(null);
  }
}
