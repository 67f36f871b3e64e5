// The web build end to end in each browser of a table (tests/web/browser.mjs:
// Chromium and Firefox ESR, headless), as a visitor gets it: the page folder
// served on 127.0.0.1, every picture the page puts on its canvas held
// against tic-capture's replay of the page's own run log; Enter, Esc, other
// keys, a hidden page, full screen, the page's sizes, leaving the page, the
// lines where the demo cannot run, and nothing uncaught at the end. Tests of
// node:test: one per browser, each check a subtest of it.
//   node play.mjs [--hog] [--browser ID] [--served-by STATE] WEB-FOLDER TIC-CAPTURE OUTPUT-FOLDER
// --browser plays in that browser of the table alone (chromium, firefox);
// --served-by plays the page of WEB-FOLDER as the server that
// page_server.mjs started (ctest's fixture) serves it, instead of serving it
// here. A browser that is not on
// this machine ends the run with exit 77 and the reason, before any test.
// --hog keeps two busy processes running beside the browser (started and
// stopped here) to show that the comparison holds under load. OUTPUT-FOLDER
// receives, per browser (chromium/, firefox/), the run log (tic-run.txt),
// the replay's frames and page.png, a screenshot of the page during the
// embossed landscape.
//
// The page's canvas is watched from the start (a script the test adds
// before the page's own): for every picture put on it, the time and a hash of
// the canvas's pixels, so the whole run is known picture by picture. The web backend puts one
// picture per present and one per card. The page runs with ?record, so at
// the end it offers the run's log (every present's ticks, every key where it
// was handled); tic-capture --replay renders that very run, and every
// picture must equal the replay's: the group card, the presents card, each
// present of the run in order (scene 1 cut by Enter, scenes 2 and 3 whole,
// scenes 4 and 5 cut by Enter, scene 6 cut by Esc), the end card.
import fs from 'node:fs';
import path from 'node:path';
import { execFile, spawn } from 'node:child_process';
import { test } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { promisify } from 'node:util';

import { kBrowsers, kFirefoxScreen, pictureHash, readPng, serveFolder, within } from './browser.mjs';

const kUsage = 'usage: node play.mjs [--hog] [--browser ID] [--served-by STATE] WEB-FOLDER TIC-CAPTURE OUTPUT-FOLDER';
const kSkipped = 77;  // ctest's SKIP_RETURN_CODE for these tests
const args = [];
let hog = false, only, servedBy;
for (let i = 2; i < process.argv.length; ++i) {
  const arg = process.argv[i];
  if (arg === '--hog') hog = true;
  else if (arg === '--browser' || arg === '--served-by') {
    const value = process.argv[++i];
    if (value === undefined) {
      console.error(`play.mjs: ${arg} needs a value\n${kUsage}`);
      process.exit(2);
    }
    if (arg === '--browser') only = value;
    else servedBy = value;
  } else args.push(arg);
}
const [webFolder, capture, outFolder] = args;
if (args.length !== 3) {
  console.error(kUsage);
  process.exit(2);
}
const browsers = kBrowsers.filter((which) => only === undefined || which.id === only);
if (browsers.length === 0) {
  console.error(`play.mjs: no browser "${only}" (${kBrowsers.map((which) => which.id).join(', ')})\n${kUsage}`);
  process.exit(2);
}
for (const which of browsers) {
  if (!fs.existsSync(which.executable())) {
    console.log(`${which.name} is not on this machine (${which.executable()}): skipped`);
    process.exit(kSkipped);
  }
}

const kEnterAfter = 30;    // scene 1 frames shown before Enter
const kCutAfter = 20;      // frames of scenes 4 and 5 before Enter, of scene 6 before Esc
const kPageFiles = ['/', '/style.css', '/page.js', '/tic.js', '/tic.wasm'];

// The browser's test, and its checks' subtests, awaited before it ends.
let testedIn = '';
let current = null;
const pending = [];
// A check does not stop the run: the rest is still played and checked.
const check = (ok, what) => {
  pending.push(current.test(what, () => {
    if (!ok) throw new Error(`${testedIn}: ${what}`);
  }));
  return ok;
};
const seconds = (ms) => (ms / 1000).toFixed(2) + ' s';
const run = promisify(execFile);

// Two busy loops for the length of the test at most: with the browser on two
// cores (taskset), they take half of what it would have.
const hogs = hog ? [0, 1].map(() => spawn(process.execPath, ['-e', 'const end = Date.now() + 600000; while (Date.now() < end);'],
                                          { stdio: 'ignore' })) : [];

// --- what the page is waited for by: tic-capture's cards and scene 4's start -

const started = Date.now();
const reference = path.join(outFolder, 'reference');
fs.rmSync(outFolder, { recursive: true, force: true });
fs.mkdirSync(reference, { recursive: true });
const { stdout: hashLines } = await run(capture, ['--hashes', '--quiet', '--card-png', reference],
                                        { maxBuffer: 1 << 24 });
const firstOf = {};
for (const line of hashLines.split('\n')) {
  const words = line.split(' ');
  if (words[0] === 'present' && !(words[3] in firstOf)) firstOf[words[3]] = Number(words[1]);
}
// Scene 4's first frame is the same whatever scene 1 to 3 showed.
await run(capture, ['--quiet', '--png', reference, '--png-at', String(firstOf[4])]);
const load = (file) => {
  const { width, height, rgba } = readPng(file);
  return { width, height, rgba, hash: pictureHash(width, height, rgba) };
};
const presentFile = (n) => `present-${String(n).padStart(5, '0')}.png`;
// Scene 6's first present as ?scene=6 shows it: the first of that run.
const scene6Folder = path.join(reference, 'scene-6');
fs.mkdirSync(scene6Folder);
await run(capture, ['--quiet', '--scene', '6', '--png', scene6Folder, '--png-at', '1']);
const scene6First = load(path.join(scene6Folder, presentFile(1)));
const groupCard = load(path.join(reference, 'card-1.png'));
const presentsCard = load(path.join(reference, 'card-2.png'));
const endCard = load(path.join(reference, 'card-3.png'));
const scene4First = load(path.join(reference, presentFile(firstOf[4])));

// --- the page --------------------------------------------------------------

// Runs in the page before its own scripts: after every picture the page
// puts on its screen canvas, the canvas's pixels are hashed as they now are,
// at the canvas's size (320 x 200 for the frames, 640 x 400 for the cards),
// as pictureHash (browser.mjs) hashes a picture. Word by word: in Firefox a
// script the driver adds runs several times slower than the page's own, and
// a byte at a time it held the demo back.
function watchCanvas() {
  const pictures = [];
  window.ticPictures = pictures;
  const getImageData = CanvasRenderingContext2D.prototype.getImageData;
  const pixelsOf = (canvas) => getImageData.call(canvas.getContext('2d'), 0, 0, canvas.width, canvas.height).data;
  // The canvas as a 640 x 400 picture (at 320 x 200 each pixel shows as a
  // 2 x 2 block).
  window.ticCanvasPixels = (canvas) => {
    const data = pixelsOf(canvas);
    if (canvas.width === 640) return data;
    const whole = new Uint8ClampedArray(640 * 400 * 4);
    for (let y = 0; y < 400; ++y)
      for (let x = 0; x < 640; ++x) {
        const from = ((y >> 1) * canvas.width + (x >> 1)) * 4, to = (y * 640 + x) * 4;
        whole[to] = data[from], whole[to + 1] = data[from + 1], whole[to + 2] = data[from + 2], whole[to + 3] = data[from + 3];
      }
    return whole;
  };
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    const result = put.apply(this, args);
    if (this.canvas.id === 'screen') {
      const words = new Uint32Array(pixelsOf(this.canvas).buffer);
      let hash = Math.imul(0x811c9dc5 ^ this.canvas.width, 0x01000193);
      for (let i = 0; i < words.length; ++i) hash = Math.imul(hash ^ words[i], 0x01000193);
      pictures.push({ time: performance.now(), hash: hash >>> 0 });
    }
    return result;
  };
}

// In a browser or one of its contexts.
async function openPage(browser, origin, problems, requests) {
  const page = await browser.newPage();
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console error: ${message.text()}`);
  });
  page.on('requestfailed', (request) => problems.push(`request failed: ${request.url()}`));
  page.on('response', (response) => {
    if (response.status() !== 200) problems.push(`${response.url()}: HTTP ${response.status()}`);
  });
  page.on('request', (request) => requests.push(request.url()));
  await page.evaluateOnNewDocument(watchCanvas);
  await page.goto(origin);
  return page;
}

const pictureCount = (page) => page.evaluate(() => window.ticPictures.length);
const sleep = (milliseconds) => new Promise((resolve) => setTimeout(resolve, milliseconds));

// A minimized window's page is hidden, as a tab in the background is.
async function setHidden(page, hidden) {
  await page.browser().setWindowBounds(await page.windowId(), { windowState: hidden ? 'minimized' : 'normal' });
  await within(3000, `the page ${hidden ? 'hidden' : 'shown again'}`, page.waitForFunction(
    (wanted) => document.hidden === wanted, { polling: 10, timeout: 0 }, hidden));
}

// The canvas as the page shows it.
const shown = (page) => page.evaluate(() => {
  const canvas = document.getElementById('screen'), stage = document.getElementById('stage');
  const box = canvas.getBoundingClientRect();
  return { canvas: `${canvas.width}x${canvas.height}`, width: box.width, height: box.height,
           stageWidth: stage.clientWidth, stageHeight: stage.clientHeight, ratio: window.devicePixelRatio,
           rendering: getComputedStyle(canvas).imageRendering };
});
// Layout rounds to 1/64 pixel: a tenth is exact enough.
const sizeText = (size) => `${+size.width.toFixed(1)}x${+size.height.toFixed(1)}`;
// true once the stage is (or is no longer) in full screen, false after 3 s.
function waitForFullscreen(page, wanted) {
  return page.waitForFunction((on) => (document.fullscreenElement === document.getElementById('stage')) === on,
                              { polling: 10, timeout: 3000 }, wanted).then(() => true, () => false);
}
const pictureList = (page) => page.evaluate(() => window.ticPictures);

// Waits until the page has put the given picture (or at least count pictures).
async function waitForPicture(page, limit, what, hash) {
  try {
    await within(limit, what, page.waitForFunction(
      (wanted) => window.ticPictures.some((picture) => picture.hash === wanted), { polling: 10, timeout: 0 }, hash));
  } catch (error) {
    throw new Error(`${error.message}: the page has put ${await pictureCount(page)} pictures, ` +
                    "none of them equal to tic-capture's");
  }
}
function waitForPictures(page, limit, what, count) {
  return within(limit, what, page.waitForFunction(
    (wanted) => window.ticPictures.length >= wanted, { polling: 10, timeout: 0 }, count));
}
function waitForEnd(page, limit) {
  return within(limit, 'the line saying the demo has ended', page.waitForFunction(
    () => document.getElementById('status').textContent.includes('has ended'), { polling: 10, timeout: 0 }));
}

// What the canvas holds now, RGBA.
async function grab(page) {
  const encoded = await page.evaluate(() => {
    const data = window.ticCanvasPixels(document.getElementById('screen'));
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    return { width: 640, height: 400, pixels: btoa(text) };
  });
  return { width: encoded.width, height: encoded.height, rgba: Buffer.from(encoded.pixels, 'base64') };
}

function sameImage(shown, expected, what) {
  if (shown.width !== expected.width || shown.height !== expected.height)
    return check(false, `${what}: the canvas is ${shown.width} x ${shown.height}, not ${expected.width} x ${expected.height}`);
  let differing = 0, first = -1;
  for (let i = 0; i < shown.rgba.length; ++i) {
    if (shown.rgba[i] !== expected.rgba[i]) {
      if (first < 0) first = i;
      ++differing;
    }
  }
  const where = first < 0 ? '' : ` (${differing} bytes differ, the first at pixel (${(first >> 2) % shown.width}, ` +
                                  `${Math.floor((first >> 2) / shown.width)}))`;
  return check(differing === 0, `${what}: the canvas equals tic-capture's picture byte for byte${where}`);
}

// Matches a run of pictures against a run of reference frames; returns how
// many leading pictures match.
function matchingRun(pictures, from, expected) {
  let n = 0;
  while (n < expected.length && from + n < pictures.length && pictures[from + n].hash === expected[n].hash) ++n;
  return n;
}

// The page's icon as the page carries it (a percent-encoded data: address)
// against the demo's icon file.
const kIconFile = path.join(path.dirname(fileURLToPath(import.meta.url)), '../../packaging/icons/tic-32.png');
const dataBytes = (address) => {
  const comma = address.indexOf(',');
  const text = address.slice(comma + 1);
  const bytes = [];
  for (let i = 0; i < text.length; ++i) {
    if (text[i] === '%') bytes.push(parseInt(text.slice(i + 1, i + 3), 16)), i += 2;
    else bytes.push(text.charCodeAt(i));
  }
  return Buffer.from(bytes);
};

// Waits until the file is there and whole (the browser may write it under
// another name first).
async function waitForFile(file, whole, limit) {
  const until = Date.now() + limit;
  for (;;) {
    const text = fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : '';
    if (whole(text) || Date.now() > until) return text;
    await sleep(50);
  }
}

// A download takes the focus from headless Firefox's window (no full
// screen, no keys) until another tab has come and gone.
async function regainFocus(page, context) {
  await sleep(300);
  for (let tries = 0; tries < 10 && !(await page.evaluate(() => document.hasFocus())); ++tries) {
    await (await context.newPage()).close();
    await page.bringToFront();
    await sleep(100);
  }
}

// Everything, in one browser of the table.
async function playIn(which, url, outFolder) {
  const origin = new URL(url).origin;
  fs.mkdirSync(outFolder, { recursive: true });
  const browser = await which.launch();
  const problems = [];
  const requests = [];
  try {
    // --- the whole way through, recorded, with Enter and Esc ----------------
    // Downloads land in the output folder.
    const context = await browser.createBrowserContext({ downloadBehavior: { policy: 'allow', downloadPath: path.resolve(outFolder) } });
    const page = await openPage(context, url + '?record', problems, requests);

    await waitForPictures(page, 10000, 'the group card', 1);
    let pictures = await pictureList(page);
    check(pictures[0].hash === groupCard.hash, 'the first picture is the group card');
    const firstCard = pictures[0].time;
    console.log(`      time to the first card: ${Math.round(firstCard)} ms from the start of the page's loading`);
    sameImage(await grab(page), groupCard, 'group card');

    // What the page says of itself, and that it is recording.
    const about = await page.evaluate(() => ({
      title: document.title, about: document.getElementById('about').textContent,
      credits: document.getElementById('credits').textContent, status: document.getElementById('status').textContent,
      icon: document.querySelector('link[rel=icon]').href,
    }));
    check(/graphics demo/.test(about.about) && /no sound/.test(about.about) &&
          /^Written and coded by QUORVANTIS\b/.test(about.credits) && /Terminus/.test(about.credits),
          `the page says what it is ("${about.title}: ${about.about}") and whose ("${about.credits}")`);
    check(/^Recording/.test(about.status), `with ?record, while the demo runs the line says "${about.status}"`);
    const iconSize = await page.evaluate(async (address) => {
      const image = new Image();
      image.src = address;
      return image.decode().then(() => `${image.naturalWidth}x${image.naturalHeight}`, (error) => error.message);
    }, about.icon);
    check(about.icon.startsWith('data:image/png,') && dataBytes(about.icon).equals(fs.readFileSync(kIconFile)) &&
          iconSize === '32x32', `the page's icon is the demo's (${kIconFile}), shown at ${iconSize}`);

    await waitForPictures(page, 5000, 'the presents card', 2);
    pictures = await pictureList(page);
    check(pictures[1].hash === presentsCard.hash, 'the second picture is the presents card');
    sameImage(await grab(page), presentsCard, 'presents card');
    const cardTime = pictures[1].time - pictures[0].time;
    check(cardTime >= 2990 && cardTime < 3500, `the group card stayed ${seconds(cardTime)} (3 s)`);

    await waitForPictures(page, 8000, `scene 1's frame ${kEnterAfter}`, 2 + kEnterAfter);
    await page.keyboard.press('Enter');

    // Keys other than Enter, Esc and the viewer's change nothing (the replay
    // holds the run to it); nor does Alt+Enter, which is the browser's.
    await waitForPictures(page, 5000, 'scene 2', 2 + kEnterAfter + 20);
    for (const key of ['KeyA', 'Digit7', 'ArrowUp', 'F2']) await page.keyboard.press(key);
    await page.keyboard.down('Alt');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Alt');
    check(await waitForFullscreen(page, true), 'Alt+Enter turns full screen on (and is not Enter: the replay holds it)');
    await page.evaluate(() => document.exitFullscreen());
    await waitForFullscreen(page, false);
    const midScene = await grab(page);
    const midPictures = await pictureList(page);

    // Hidden, the demo's clock stops: 2 s later it goes on with the very
    // frames it would have shown (scenes 2 and 3 are held whole below).
    await setHidden(page, true);
    const hiddenAt = await pictureCount(page);
    await sleep(2000);
    const whileHidden = (await pictureCount(page)) - hiddenAt;
    await setHidden(page, false);
    check(whileHidden <= 1, `hidden for 2 s during scene 2, the page put ${whileHidden} pictures (at most the one ` +
                            'under way)');

    // Space pauses: for 2 s the page puts no picture but those under way; P
    // resumes, and the present after it counts its own frame (the log's
    // ticks are held below). S downloads the picture on screen, which must
    // be the replay's picture of the present its name gives.
    const pausedAt = await pictureCount(page);
    await page.keyboard.press(' ');
    await sleep(2000);
    const whilePaused = (await pictureCount(page)) - pausedAt;
    await page.keyboard.press('KeyP');
    check(whilePaused <= 2, `paused by Space for 2 s during scene 2, the page put ${whilePaused} pictures (at most ` +
                            'those under way)');
    await waitForPictures(page, 5000, 'a frame after the pause', pausedAt + whilePaused + 3);
    const shotPattern = /^tic-present-\d{5}-scene-\d\.png$/;
    await page.keyboard.press('KeyS');
    const shotUntil = Date.now() + 5000;
    let shotName;
    while ((shotName = fs.readdirSync(outFolder).find((name) => shotPattern.test(name))) === undefined &&
           Date.now() < shotUntil)
      await sleep(50);
    check(shotName !== undefined, `S downloads the picture on screen (${shotName})`);
    await regainFocus(page, context);

    // The page's controls keep their keys: Enter and Space on the focused
    // Full screen button press it and do not cut the scene; F toggles too.
    const leaveFullscreen = async () => {
      await page.evaluate(() => document.fullscreenElement && document.exitFullscreen());
      return waitForFullscreen(page, false);
    };
    for (const key of ['Enter', ' ']) {
      await page.focus('#fullscreen');
      await page.keyboard.press(key);
      check(await waitForFullscreen(page, true), `${key === ' ' ? 'Space' : key} on the focused Full screen button presses it: full screen`);
      await leaveFullscreen();
    }
    await page.evaluate(() => document.activeElement.blur());
    await page.keyboard.press('KeyF');
    const fOn = await waitForFullscreen(page, true);
    await page.keyboard.press('KeyF');
    check(fOn && await waitForFullscreen(page, false), 'F enters full screen and F again leaves it');
    await leaveFullscreen();
    // F held down: the key's repeats change nothing.
    await page.evaluate(() => {
      window.ticRepeats = 0;
      window.addEventListener('keydown', (event) => { if (event.repeat) ++window.ticRepeats; });
    });
    await page.keyboard.down('KeyF');
    const heldOn = await waitForFullscreen(page, true);
    await page.keyboard.down('KeyF');
    await sleep(300);
    const heldStill = await page.evaluate(() => document.fullscreenElement === document.getElementById('stage'));
    await page.keyboard.up('KeyF');
    const repeats = await page.evaluate(() => window.ticRepeats);
    check(heldOn && heldStill && repeats === 1,
          `F held down (a keydown, then ${repeats} repeated) turns full screen on once and keeps it on`);
    await leaveFullscreen();
    // Which keys the page gives up while the demo runs: Space on the page,
    // not on the button; no letter key.
    const prevented = await page.evaluate(() => {
      const button = document.getElementById('fullscreen');
      const send = (target, key) => !target.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
      return `Space on the page ${send(document.body, ' ')}, Space on the button ${send(button, ' ')}, ` +
             `Enter on the button ${send(button, 'Enter')}, A on the page ${send(document.body, 'a')}`;
    });
    check(prevented === 'Space on the page true, Space on the button false, Enter on the button false, A on the page false',
          `while the demo runs, keys taken from the page (defaultPrevented): ${prevented}`);
    // The Space sent to the page paused the demo: P resumes it.
    await page.keyboard.press('KeyP');

    await waitForPicture(page, 10000, "scene 4's first frame", scene4First.hash);
    const scene4Seen = (await pictureList(page)).findIndex((picture) => picture.hash === scene4First.hash);
    await waitForPictures(page, 5000, `scene 4's frame ${kCutAfter}`, scene4Seen + kCutAfter);
    await page.screenshot({ path: path.join(outFolder, 'page.png') });
    const hintShown = await page.evaluate(() => document.getElementById('hint').textContent);
    check(/F or a double-click: full screen/.test(hintShown), `while the demo runs the hint says: "${hintShown.replace(/\s+/g, ' ')}"`);
    // At 1280 x 900 the ended line once took the room of a multiple.
    await page.setViewport({ width: 1280, height: 900 });
    await sleep(150);
    const sizeBeforeEnd = sizeText(await shown(page));
    // Scenes 4 and 5 cut by Enter, scene 6 by Esc.
    for (const [key, what] of [['Enter', 'scene 5'], ['Enter', 'scene 6'], ['Escape', '']]) {
      const before = await pictureCount(page);
      await page.keyboard.press(key);
      if (what) await waitForPictures(page, 20000, `${kCutAfter} frames of ${what}`, before + 1 + kCutAfter);
    }

    await waitForPicture(page, 5000, 'the end card', endCard.hash);
    sameImage(await grab(page), endCard, 'end card');
    await waitForEnd(page, 8000);
    const endedAt = await page.evaluate(() => performance.now());
    pictures = await pictureList(page);
    const endCardAt = pictures.findIndex((picture) => picture.hash === endCard.hash);
    const endCardTime = endedAt - pictures[endCardAt].time;
    check(endCardTime >= 3990 && endCardTime < 5000,
          `after Esc the end card stayed ${seconds(endCardTime)} (4 s), then the page said the demo has ended`);
    sameImage(await grab(page), endCard, 'after the end');
    const sizeAfterEnd = sizeText(await shown(page));
    await page.setViewport({ width: 800, height: 600 });

    // After the end the hint and the Full screen button are gone; a
    // double-click still gives full screen (the sizes below).
    const gone = await page.evaluate(() => ['hint', 'fullscreen'].map((id) =>
      getComputedStyle(document.getElementById(id)).visibility).join(', '));
    check(gone === 'hidden, hidden', `after the end the key hint and the Full screen button are gone (${gone})`);

    // The page fits the canvas to the window by whole multiples of the 320 x
    // 200 frame, counted in device pixels, unsmoothed; a window smaller than
    // one frame shrinks it to exactly the room there is.
    check(sizeBeforeEnd === sizeAfterEnd,
          `at 1280 x 900 the canvas keeps its size when the ended line appears (${sizeBeforeEnd}, then ${sizeAfterEnd})`);
    // [viewport width, height, device pixel ratio, full screen, CSS size shown or null: the shrunken size]
    const kSizes = [
      [800, 600, 1, false, '640x400'], [1600, 1000, 1, false, '1280x800'], [1366, 768, 1, false, '960x600'],
      [500, 460, 1, false, '320x200'], [800, 600, 2, false, '640x400'], [300, 300, 1, false, null],
      [1920, 1080, 1, true, '1600x1000'], [1366, 768, 1, true, '960x600'],
    ];
    for (const [width, height, ratio, whole, expectedSize] of kSizes) {
      const row = `${width} x ${height}${ratio !== 1 ? ' at ' + ratio + ' device pixels per pixel' : ''}` +
                  `${whole ? ' in full screen' : ''}`;
      if (whole && which.fullScreenFills === 'screen' &&
          (width !== kFirefoxScreen.width || height !== kFirefoxScreen.height)) {
        console.log(`      ${testedIn}: ${row} not tried: its full screen fills its headless screen ` +
                    `(${kFirefoxScreen.width} x ${kFirefoxScreen.height}), whatever the window`);
        continue;
      }
      await page.setViewport({ width, height, deviceScaleFactor: ratio });
      if (whole) {
        await page.click('#screen', { count: 2 });
        await waitForFullscreen(page, true);
      }
      await sleep(150);
      const size = await shown(page);
      let wanted = expectedSize;
      if (wanted === null) {
        // Less room than one frame: the canvas fills the tighter side exactly.
        const fits = Math.min(size.stageWidth / 320, size.stageHeight / 200);
        wanted = fits < 1 ? sizeText({ width: 320 * fits, height: 200 * fits }) : 'a window too big for this row';
      }
      check(sizeText(size) === wanted && size.canvas === '640x400' && size.rendering === 'pixelated',
            `${row}: the ${size.canvas} canvas shown at ${sizeText(size)} ` +
            `${size.rendering} in a ${size.stageWidth} x ${size.stageHeight} stage (${wanted})`);
      if (whole) {
        await page.evaluate(() => document.fullscreenElement && document.exitFullscreen());
        await waitForFullscreen(page, false);
      }
    }
    await page.setViewport({ width: 800, height: 600 });
    // Double-click toggles full screen too.
    await page.click('#screen', { count: 2 });
    const doubleOn = await waitForFullscreen(page, true);
    await page.click('#screen', { count: 2 });
    check(doubleOn && await waitForFullscreen(page, false), 'a double-click enters full screen and another leaves it');
    check((await page.cookies()).length === 0 && (await page.evaluate(() => document.cookie)) === '', 'no cookies');
    // The run, picture by picture, against tic-capture's replay of its log,
    // read through the page's download link.
    const logFile = path.join(outFolder, 'tic-run.txt');
    await page.click('#runlog');
    const logText = await waitForFile(logFile, (text) => text.endsWith('\nend\n'), 5000);
    await regainFocus(page, context);
    const logLines = logText.split('\n');
    check(logLines[0] === 'tic run log 1' && logLines.includes('end'),
          `the page's link downloads its run log (${logLines.length - 1} lines, in ${logFile})`);
    const replayed = path.join(outFolder, 'replay');
    fs.mkdirSync(replayed);
    const replayStarted = Date.now();
    const { stdout: replayLines } = await run(capture, ['--replay', logFile, '--hashes', '--quiet', '--png', replayed,
                                                       '--card-png', replayed], { maxBuffer: 1 << 24 });
    const sceneOf = [];
    for (const line of replayLines.split('\n')) {
      const words = line.split(' ');
      if (words[0] === 'present') sceneOf[Number(words[1])] = Number(words[3]);
    }
    const presents = sceneOf.length - 1;
    const expected = [load(path.join(replayed, 'card-1.png')), load(path.join(replayed, 'card-2.png'))];
    for (let n = 1; n <= presents; ++n) expected.push(load(path.join(replayed, presentFile(n))));
    expected.push(load(path.join(replayed, 'card-3.png')));
    console.log(`      the replay: ${presents} presents and 3 cards in ${seconds(Date.now() - replayStarted)}`);
    const what = (i) => i < 2 ? `card ${i + 1}` : i - 2 < presents ? `present ${i - 1} (scene ${sceneOf[i - 1]})` : 'the end card';
    const differing = pictures.findIndex((picture, i) => i >= expected.length || picture.hash !== expected[i].hash);
    check(pictures.length === expected.length && differing < 0,
          `every picture the page put equals the replay's: ${pictures.length} pictures, the replay has ${expected.length}` +
          (differing >= 0 ? `; picture ${differing + 1} (${what(differing)}) differs` : ''));
    const scenes = [...new Set(sceneOf.filter((scene) => scene !== undefined))].join(', ');
    check(scenes === '1, 2, 3, 4, 5, 6', `the run went through scenes ${scenes}`);
    if (shotName !== undefined) {
      const shotPresent = Number(shotName.slice('tic-present-'.length, 'tic-present-'.length + 5));
      const shot = load(path.join(outFolder, shotName));
      check(shotPresent >= 1 && shotPresent <= presents && shot.hash === expected[shotPresent + 1].hash,
            `${shotName} holds the replay's picture of present ${shotPresent}`);
    }
    const mostTicks = Math.max(...logLines.filter((line) => line.startsWith('present ')).map((line) => Number(line.split(' ')[1])));
    check(mostTicks < 30, `no present took the 2 s the page was hidden or paused: the most ticks a present returned is ${mostTicks}`);
    // A read-back of the canvas is the picture put there.
    const grabbed = midPictures.findLastIndex((picture) => picture.hash === pictureHash(midScene.width, midScene.height, midScene.rgba));
    if (check(grabbed >= 2 && grabbed < expected.length, `the canvas read back during scene 2 is picture ${grabbed + 1}`))
      sameImage(midScene, expected[grabbed], `${what(grabbed)} read back`);

    // After the end, the page's keys are its own: Enter on "play it again".
    await page.focus('#status a');
    const reloaded = await Promise.all([page.waitForNavigation({ timeout: 5000 }), page.keyboard.press('Enter')])
      .then(() => true, () => false);
    check(reloaded, 'after the end, Enter on the focused "play it again" plays it again');
    await page.close();
    await context.close();

    // --- leaving and coming back: the demo ends, nothing uncaught ------------
    const awayProblems = [];
    const away = await openPage(browser, url, awayProblems, requests);
    await waitForPictures(away, 10000, 'the group card (before leaving)', 1);
    const unrecorded = await away.evaluate(() => document.getElementById('status').textContent);
    check(unrecorded === '', `without ?record, while the demo runs the line is empty ("${unrecorded}")`);
    await away.goto('about:blank');
    // Firefox brings the page back from its cache without the load event
    // that goBack waits for.
    await away.goBack({ timeout: 5000 }).catch(() => {});
    await sleep(1500);
    const back = await away.evaluate(() => document.getElementById('status').textContent);
    check(!/could not|stopped/.test(back), `left during the group card and back (history.back()): "${back}"`);
    await away.close();
    // Firefox, bringing a page back from its cache, also tries /favicon.ico,
    // which the page's policy refuses (its icon is in the page): a report,
    // nothing uncaught.
    const favicon = /Content-Security-Policy: .*\/favicon\.ico/;
    if (awayProblems.some((problem) => favicon.test(problem)))
      console.log(`      ${testedIn}: back from its cache it asked for /favicon.ico, refused by the page's policy`);
    problems.push(...awayProblems.filter((problem) => !favicon.test(problem)));

    // --- leaving the page ends the demo at once, without the end card -----
    const closing = await openPage(browser, url, problems, requests);
    await waitForPictures(closing, 10000, 'the group card (second visit)', 1);
    await closing.evaluate(() => window.dispatchEvent(new PageTransitionEvent('pagehide', { persisted: false })));
    await waitForEnd(closing, 5000);
    const left = await pictureList(closing);
    check(left.length === 1 && left[0].hash === groupCard.hash,
          'leaving the page during the group card ends the demo with the group card still shown, no end card');
    await closing.close();

    // --- ?scene=N starts at scene N, without the cards; a bad N is refused --
    const fromScene = await openPage(browser, `${origin}/?scene=6&loop`, problems, requests);
    // The window's background may show first, while the scenes before are computed.
    await waitForPicture(fromScene, 10000, "scene 6's first present", scene6First.hash);
    const fromScenePictures = await pictureList(fromScene);
    const scene6At = fromScenePictures.findIndex((picture) => picture.hash === scene6First.hash);
    check(scene6At <= 1 && !fromScenePictures.slice(0, scene6At).some((picture) => picture.hash === groupCard.hash),
          `?scene=6&loop: scene 6's first present is picture ${scene6At + 1}, with no card before it`);
    await fromScene.close();
    const badScene = await browser.newPage();
    const badSceneErrors = [];
    badScene.on('pageerror', (error) => badSceneErrors.push(error.message));
    await badScene.goto(`${origin}/?scene=9`);
    await within(10000, 'the line under the canvas', badScene.waitForFunction(
      () => /could not start/.test(document.getElementById('status').textContent), { polling: 20, timeout: 0 }));
    const badSceneLine = await badScene.evaluate(() => document.getElementById('status').textContent);
    check(/--scene takes a scene number from 1 to 6, not "9"/.test(badSceneLine) && badSceneErrors.length === 0,
          `?scene=9: "${badSceneLine}"`);
    await badScene.close();

    // --- where the demo cannot run, the line says why, naming tic.wasm ------
    const wasmBytes = fs.readFileSync(path.join(webFolder, 'tic.wasm'));
    const corrupt = Buffer.from(wasmBytes);
    corrupt.fill(0xff, 8, 64);
    // [what, how tic.wasm is answered, what the line must say]
    const kBroken = [
      ['tic.wasm missing', { status: 404, contentType: 'text/plain', body: 'not found\n' }, /^tic\.wasm could not be loaded: the server answered 404/],
      ['tic.wasm truncated', { status: 200, contentType: 'application/wasm', body: wasmBytes.subarray(0, 5000) },
       /^tic\.wasm is damaged or incomplete \(5000 bytes\)/],
      ['tic.wasm corrupt', { status: 200, contentType: 'application/wasm', body: corrupt }, /^tic\.wasm is damaged or incomplete/],
      ['tic.wasm served as HTML', { status: 200, contentType: 'text/html', body: '<!doctype html><p>Not here</p>' },
       /^tic\.wasm is not the program: the server sent a web page/],
    ];
    const statusLine = (page) => page.evaluate(() => document.getElementById('status').textContent);
    const settled = (page) => within(10000, 'the line under the canvas', page.waitForFunction(
      () => !['', 'Loading…'].includes(document.getElementById('status').textContent), { polling: 20, timeout: 0 }));
    for (const [what, reply, wanted] of kBroken) {
      const broken = await browser.newPage();
      const uncaught = [];
      broken.on('pageerror', (error) => uncaught.push(error.message));
      await broken.setRequestInterception(true);
      broken.on('request', (request) => {
        if (new URL(request.url()).pathname === '/tic.wasm') request.respond(reply);
        else request.continue();
      });
      await broken.goto(url);
      await settled(broken).catch(() => {});
      const line = await statusLine(broken);
      check(wanted.test(line) && !/ASSERTIONS|build|cmake/i.test(line) && uncaught.length === 0,
            `${what}: "${line}"${uncaught.length ? ' and uncaught ' + uncaught.join('; ') : ''}`);
      await broken.close();
    }
    // Opened from the unpacked folder: how to serve it with what is there.
    const fromFile = await browser.newPage();
    await fromFile.goto(pathToFileURL(path.join(path.resolve(webFolder), 'index.html')).href);
    await settled(fromFile).catch(() => {});
    const fileLine = await statusLine(fromFile);
    const fileButton = await fromFile.evaluate(() => getComputedStyle(document.getElementById('fullscreen')).visibility);
    check(/^A page opened from a file cannot load its program: .*python3 -m http\.server/.test(fileLine) &&
          !/scripts\/run/.test(fileLine) && fileButton !== 'visible',
          `opened from a file: "${fileLine}" (the Full screen button ${fileButton})`);
    await fromFile.close();
    const noScript = await which.launch({ javaScript: false });
    try {
      const page = await noScript.newPage();
      await page.goto(url);
      const noScriptText = await page.$eval('body', (body) => body.innerText);
      check(/needs JavaScript/.test(noScriptText) && !/Loading/.test(noScriptText),
            `JavaScript off: the noscript line alone ("${noScriptText.split('\n').filter((line) => /\S/.test(line)).join(' / ')}")`);
    } finally {
      await noScript.close();
    }
    const noWasm = await which.launch({ webAssembly: false });
    try {
      const page = await noWasm.newPage();
      await page.goto(url);
      await settled(page).catch(() => {});
      const line = await statusLine(page);
      check(/WebAssembly turned off/.test(line), `WebAssembly off (${which.webAssemblyOff}): "${line}"`);
    } finally {
      await noWasm.close();
    }

    // Its icon is in the page (a data: address Chromium reports as a request).
    const strangers = requests.filter((request) => request !== about.icon &&
      (!kPageFiles.includes(new URL(request).pathname) || new URL(request).origin !== origin));
    const short = (request) => request.length > 80 ? request.slice(0, 60) + `... (${request.length} characters)` : request;
    check(strangers.length === 0, `the page asked for its own files only (${requests.length} requests` +
                                  (strangers.length ? `; also ${strangers.map(short).join(', ')}` : '') + ')');
    check(problems.length === 0, 'no page error, console error or failed request' +
                                 (problems.length ? ':\n      ' + problems.join('\n      ') : ''));
  } catch (error) {
    check(false, error.message);
  } finally {
    await browser.close();
  }
}

// page_server.mjs's state: its pid, then its address.
const served = servedBy === undefined ? await serveFolder(webFolder)
  : { url: fs.readFileSync(servedBy, 'utf8').trim().split(' ')[1] };
let left = browsers.length;
for (const which of browsers) {
  test(which.name, async (t) => {
    testedIn = which.name;
    current = t;
    const began = Date.now();
    try {
      await playIn(which, served.url, path.join(outFolder, which.id));
      await Promise.all(pending.splice(0));
    } finally {
      t.diagnostic(`${which.name}: ${seconds(Date.now() - began)}, ${seconds(Date.now() - started)} since the start`);
      if (--left === 0) {
        served.server?.close();
        for (const busy of hogs) busy.kill();
      }
    }
  });
}
