// Reads the PNG files tic-capture writes (8-bit RGB or RGBA, not interlaced)
// into RGBA pixels, as a canvas holds them.
import fs from 'node:fs';
import zlib from 'node:zlib';

function paeth(a, b, c) {
  const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

export function readPng(file) {
  const bytes = fs.readFileSync(file);
  if (bytes.readUInt32BE(0) !== 0x89504e47) throw new Error(`${file}: not a PNG file`);
  let width = 0, height = 0, channels = 0;
  const data = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at), type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0), height = body.readUInt32BE(4);
      const depth = body[8], colour = body[9], interlace = body[12];
      if (depth !== 8 || (colour !== 2 && colour !== 6) || interlace !== 0)
        throw new Error(`${file}: only 8-bit RGB or RGBA without interlacing is read here`);
      channels = colour === 2 ? 3 : 4;
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  const n = channels;
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)], from = y * (stride + 1) + 1, row = y * stride, above = row - stride;
    // One loop per filter: the first pixel of a row has no left neighbour,
    // the first row nothing above (both read as 0).
    if (filter === 0) {
      raw.copy(rows, row, from, from + stride);
    } else if (filter === 1) {
      for (let x = 0; x < stride; ++x) rows[row + x] = raw[from + x] + (x >= n ? rows[row + x - n] : 0);
    } else if (filter === 2) {
      for (let x = 0; x < stride; ++x) rows[row + x] = raw[from + x] + (y > 0 ? rows[above + x] : 0);
    } else if (filter === 3) {
      for (let x = 0; x < stride; ++x)
        rows[row + x] = raw[from + x] + (((x >= n ? rows[row + x - n] : 0) + (y > 0 ? rows[above + x] : 0)) >> 1);
    } else if (filter === 4) {
      for (let x = 0; x < stride; ++x) {
        const left = x >= n ? rows[row + x - n] : 0, up = y > 0 ? rows[above + x] : 0;
        const corner = x >= n && y > 0 ? rows[above + x - n] : 0;
        rows[row + x] = raw[from + x] + paeth(left, up, corner);
      }
    } else {
      throw new Error(`${file}: row ${y} has filter ${filter}`);
    }
  }
  const rgba = Buffer.alloc(width * height * 4);
  for (let i = 0, j = 0; i < rows.length; i += channels, j += 4) {
    rgba[j] = rows[i], rgba[j + 1] = rows[i + 1], rgba[j + 2] = rows[i + 2];
    rgba[j + 3] = channels === 4 ? rows[i + 3] : 255;
  }
  return { width, height, rgba };
}

// 32-bit FNV-1a, the hash the page's instrumentation takes of every picture.
export function fnv1a32(bytes) {
  let hash = 0x811c9dc5;
  for (let i = 0; i < bytes.length; ++i) hash = Math.imul(hash ^ bytes[i], 0x01000193);
  return hash >>> 0;
}
