// The page's PNG codec, which the programs' modules reach as globalThis.a000Png: an
// indexed picture as one index a pixel with its palette, a truecolour one as red,
// green and blue bytes, and the pHYs chunk's pixel shape.
import { decode as decodePng, encode as encodePng } from 'fast-png';

// Unpacks rows of 1-, 2- or 4-bit indices into one byte a pixel.
function unpackIndices(data, width, height, depth) {
  if (depth === 8) return Uint8Array.from(data);
  const rowBytes = Math.ceil((width * depth) / 8);
  const perByte = 8 / depth;
  const mask = (1 << depth) - 1;
  const out = new Uint8Array(width * height);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const byte = data[y * rowBytes + Math.floor(x / perByte)];
      const shift = 8 - depth * (1 + (x % perByte));
      out[y * width + x] = (byte >> shift) & mask;
    }
  }
  return out;
}

// Red, green and blue bytes of a grey, grey-and-alpha, RGB or RGBA picture; 16-bit
// samples narrowed to 8 (their high byte), alpha left to alphaOf.
function toRgb(p) {
  const n = p.width * p.height;
  const out = new Uint8Array(n * 3);
  const shift = p.depth === 16 ? 8 : 0;
  const scale = p.depth < 8 ? 255 / ((1 << p.depth) - 1) : 1;
  let samples = p.data;
  if (p.depth < 8) samples = unpackIndices(p.data, p.width * p.channels, p.height, p.depth);
  for (let i = 0; i < n; ++i) {
    const at = i * p.channels;
    const grey = p.channels < 3;
    for (let c = 0; c < 3; ++c) {
      const v = samples[at + (grey ? 0 : c)] >> shift;
      out[i * 3 + c] = Math.round(v * scale);
    }
  }
  return out;
}

// Opacity, as the desktop's codec gives it: one value a palette entry (tRNS), or one
// a pixel (an alpha channel, or the tRNS colour key) when any pixel is not opaque;
// null when there is none.
function alphaOf(p) {
  if (p.palette) {
    if (!p.palette.some((entry) => entry.length > 3)) return null;
    return Uint8Array.from(p.palette, (entry) => (entry.length > 3 ? entry[3] : 255));
  }
  const n = p.width * p.height;
  const out = new Uint8Array(n).fill(255);
  const shift = p.depth === 16 ? 8 : 0;
  if (p.channels === 2 || p.channels === 4) {
    for (let i = 0; i < n; ++i) out[i] = p.data[i * p.channels + p.channels - 1] >> shift;
  } else if (p.transparency && p.transparency.length) {
    const key = p.transparency;
    const samples = p.depth < 8 ? unpackIndices(p.data, p.width * p.channels, p.height, p.depth) : p.data;
    for (let i = 0; i < n; ++i) {
      let match = true;
      for (let c = 0; c < p.channels; ++c) match = match && samples[i * p.channels + c] === key[c];
      if (match) out[i] = 0;
    }
  }
  return out.some((a) => a !== 255) ? out : null;
}

export function decode(bytes) {
  const p = decodePng(bytes);
  const phys = p.resolution ? { x: p.resolution.x, y: p.resolution.y } : null;
  const alpha = alphaOf(p);
  if (p.palette) {
    const pixels = unpackIndices(p.data, p.width, p.height, p.depth);
    return { width: p.width, height: p.height, pixels, palette: p.palette, depth: p.depth, phys, alpha };
  }
  return { width: p.width, height: p.height, pixels: toRgb(p), palette: null, phys, alpha };
}

const crcTable = (() => {
  const t = new Uint32Array(256);
  for (let n = 0; n < 256; ++n) {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[n] = c >>> 0;
  }
  return t;
})();

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

// A pHYs chunk with the unit unknown: only the pixel's shape counts.
function physChunk(x, y) {
  const chunk = new Uint8Array(4 + 4 + 9 + 4);
  const view = new DataView(chunk.buffer);
  view.setUint32(0, 9);
  chunk.set([0x70, 0x48, 0x59, 0x73], 4); // "pHYs"
  view.setUint32(8, x);
  view.setUint32(12, y);
  chunk[16] = 0;
  view.setUint32(17, crc32(chunk.subarray(4, 17)));
  return chunk;
}

// Packs one index a byte into rows of 1-, 2- or 4-bit indices, each row whole bytes.
function packIndices(pixels, width, height, depth) {
  if (depth === 8) return pixels;
  const rowBytes = Math.ceil((width * depth) / 8);
  const perByte = 8 / depth;
  const out = new Uint8Array(rowBytes * height);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const shift = 8 - depth * (1 + (x % perByte));
      out[y * rowBytes + Math.floor(x / perByte)] |= pixels[y * width + x] << shift;
    }
  }
  return out;
}

export function encode(picture) {
  const image = picture.palette
    ? { width: picture.width, height: picture.height, channels: 1, palette: picture.palette,
        depth: picture.depth,
        data: packIndices(picture.pixels, picture.width, picture.height, picture.depth) }
    : { width: picture.width, height: picture.height, data: picture.pixels, depth: 8, channels: 3 };
  const png = encodePng(image);
  if (!picture.phys) return png;
  // The chunk goes right after the header: the signature (8 bytes) and IHDR (25).
  const phys = physChunk(picture.phys.x, picture.phys.y);
  const out = new Uint8Array(png.length + phys.length);
  out.set(png.subarray(0, 33));
  out.set(phys, 33);
  out.set(png.subarray(33), 33 + phys.length);
  return out;
}

globalThis.a000Png = { decode, encode };
