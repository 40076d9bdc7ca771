// Joins the page into one folder: node build.mjs WASM_BIN RUN_DIR OUT
//   WASM_BIN  the web build's programs (NAME.js and NAME.wasm)
//   RUN_DIR   a native build's run directory, with the demonstrations' files
//   OUT       the folder to write (web/dist)
import { build } from 'esbuild';
import { copyFileSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const [wasmBin, runDir, out] = process.argv.slice(2);
if (!out) {
  console.error('usage: node build.mjs WASM_BIN RUN_DIR OUT');
  process.exit(2);
}

const programs = ['egademo', 'vgademo', 'framecut16', 'framecut256', 'sheet2pcx', 'contactsheet'];
// What the demonstrations read, and the sheets their sprite sets were cut from, for
// trying the cutters.
const files = ['NEW.PCX', 'TIMBER1.PCX', 'PRILIP.SPR', 'EGAVGA.BGI', 'MADGAM.PCX', 'ILOVEU.PCX',
  'MOUSE256.SPR', 'SHEET16.PCX', 'SHEET256.PCX'];

rmSync(out, { recursive: true, force: true });
mkdirSync(join(out, 'files'), { recursive: true });
// The page and its worker, which runs the programs' modules.
await build({
  entryPoints: [join(here, 'src/page.js'), join(here, 'src/worker.js')],
  bundle: true,
  format: 'esm',
  minify: true,
  target: 'es2020',
  outdir: out,
  logLevel: 'warning',
});
copyFileSync(join(here, 'index.html'), join(out, 'index.html'));
copyFileSync(join(here, 'src/style.css'), join(out, 'style.css'));
for (const p of programs) {
  copyFileSync(join(wasmBin, `${p}.js`), join(out, `${p}.js`));
  copyFileSync(join(wasmBin, `${p}.wasm`), join(out, `${p}.wasm`));
}
for (const f of files) copyFileSync(join(runDir, f), join(out, 'files', f));
writeFileSync(join(out, 'files', 'index.json'), JSON.stringify(files));
