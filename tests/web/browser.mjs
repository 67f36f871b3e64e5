// What the browser tests share: the system's Chromium (or $TIC_CHROMIUM)
// driven by puppeteer-core (package.json; `npm ci` installs it, no browser
// download), PNG files read with pngjs, and a page folder served on
// 127.0.0.1 by the page's own server.
import fs from 'node:fs';
import puppeteer from 'puppeteer-core';
import pngjs from 'pngjs';
import { serveFolder } from '../../programs/web/serve.mjs';

export { serveFolder };

export function launchChromium(extraArgs = []) {
  const args = ['--disable-dev-shm-usage', '--window-size=800,600', ...extraArgs];
  // Chromium refuses to run its sandbox as root.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return puppeteer.launch({
    executablePath: process.env.TIC_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args,
    defaultViewport: { width: 800, height: 600 },
  });
}

// FNV-1a over bytes, as the page's canvas watcher hashes each picture.
export function fnv1a32(bytes) {
  let hash = 0x811c9dc5;
  for (let i = 0; i < bytes.length; ++i) hash = Math.imul(hash ^ bytes[i], 0x01000193);
  return hash >>> 0;
}

// { width, height, rgba } of a PNG file.
export function readPng(file) {
  const png = pngjs.PNG.sync.read(fs.readFileSync(file));
  return { width: png.width, height: png.height, rgba: png.data };
}

// Fails with a clear line when a promise takes longer than it should.
export function within(milliseconds, what, promise) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: not within ${milliseconds / 1000} s`)), milliseconds);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}
