// What the browser tests share: the system's browsers, Chromium (or
// $TIC_CHROMIUM) over the DevTools protocol and Firefox ESR (or
// $TIC_FIREFOX) over WebDriver BiDi, both driven by puppeteer-core
// (package.json; `npm ci` installs it, no browser download), PNG files read
// with pngjs, and a page folder served on 127.0.0.1 by the page's own server.
import fs from 'node:fs';
import puppeteer from 'puppeteer-core';
import pngjs from 'pngjs';
import { serveFolder } from '../../programs/web/serve.mjs';

export { serveFolder };

const kViewport = { width: 800, height: 600 };
const chromiumPath = () => process.env.TIC_CHROMIUM || '/usr/bin/chromium';
const firefoxPath = () => process.env.TIC_FIREFOX || '/usr/bin/firefox-esr';

export function launchChromium(extraArgs = []) {
  const args = ['--disable-dev-shm-usage', `--window-size=${kViewport.width},${kViewport.height}`, ...extraArgs];
  // Chromium refuses to run its sandbox as root.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return puppeteer.launch({
    executablePath: chromiumPath(),
    headless: true,
    args,
    defaultViewport: kViewport,
  });
}

// Headless Firefox's full screen fills its screen, whatever the viewport;
// the screen is made the size of a 1080p one.
export const kFirefoxScreen = { width: 1920, height: 1080 };

function launchFirefox(preferences = {}) {
  return puppeteer.launch({
    browser: 'firefox',
    executablePath: firefoxPath(),
    headless: true,
    extraPrefsFirefox: preferences,
    env: { ...process.env, MOZ_HEADLESS_WIDTH: String(kFirefoxScreen.width), MOZ_HEADLESS_HEIGHT: String(kFirefoxScreen.height) },
    defaultViewport: kViewport,
  });
}

// The browsers the page is tested in. executable() is the program's path;
// launch({ javaScript, webAssembly }) starts one with either turned off as a visitor's settings would have it.
export const kBrowsers = [
  {
    name: 'Chromium',
    id: 'chromium',
    executable: chromiumPath,
    launch: ({ javaScript = true, webAssembly = true } = {}) => launchChromium([
      ...(javaScript ? [] : ['--blink-settings=scriptEnabled=false']),
      ...(webAssembly ? [] : ['--js-flags=--jitless']),
    ]),
    webAssemblyOff: '--js-flags=--jitless',
    fullScreenFills: 'viewport',
  },
  {
    name: 'Firefox ESR',
    id: 'firefox',
    executable: firefoxPath,
    launch: ({ javaScript = true, webAssembly = true } = {}) => launchFirefox({
      ...(javaScript ? {} : { 'javascript.enabled': false }),
      ...(webAssembly ? {} : { 'javascript.options.wasm': false }),
    }),
    webAssemblyOff: 'javascript.options.wasm false',
    fullScreenFills: 'screen',
  },
];

// The hash the page's canvas watcher takes of each picture (play.mjs), of
// an RGBA picture: FNV-1a over the width and then the pixels as 32-bit
// little-endian words, at the size the page puts the picture: halved when it
// is made of whole 2 x 2 blocks (every frame), whole otherwise (the cards).
export function pictureHash(width, height, rgba) {
  const word = (x, y) => rgba.readUInt32LE((y * width + x) * 4);
  let blocks = width % 2 === 0 && height % 2 === 0;
  for (let y = 0; blocks && y < height; y += 2)
    for (let x = 0; blocks && x < width; x += 2) {
      const w = word(x, y);
      blocks = word(x + 1, y) === w && word(x, y + 1) === w && word(x + 1, y + 1) === w;
    }
  const step = blocks ? 2 : 1;
  let hash = Math.imul(0x811c9dc5 ^ (width / step), 0x01000193);
  for (let y = 0; y < height; y += step)
    for (let x = 0; x < width; x += step) hash = Math.imul(hash ^ word(x, y), 0x01000193);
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
