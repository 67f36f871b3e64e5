// The web build end to end in headless Chromium, as a visitor gets it: the
// page folder served on 127.0.0.1, every picture the page puts on its canvas
// held against the frames tic-capture draws, Enter, Esc and leaving the page.
//   node play.mjs WEB-FOLDER TIC-CAPTURE OUTPUT-FOLDER
// OUTPUT-FOLDER receives tic-capture's reference frames and page.png, a
// screenshot of the page during the embossed landscape.
//
// The page's putImageData is watched from the start (a script the test adds
// before the page's own): for every picture it records the time and a hash,
// so the whole run is known picture by picture. The web backend puts one
// picture per present and one per card, so the run must read: the group
// card, the presents card, the first frames of scene 1 up to the Enter, every
// frame of scenes 2 and 3 (other keys, pressed during scene 2, change
// nothing), the first frames of scene 4 up to the Esc, the end card.
//
// tic-capture's presents all return their minimum tick count, and so do the
// browser's where the page keeps time. Scenes 2 and 3 take one step for a
// present of up to 2 ticks and scene 4 counts only its measuring frame, so
// their frames are held to tic-capture's whole. In scene 1 every tick is a
// step: its frames are held to the reference up to the first gap of more
// than 1.5 ticks between two pictures, and counted after it.
import fs from 'node:fs';
import path from 'node:path';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';

import { fnv1a32, launchChromium, readPng, serveFolder, within } from './browser.mjs';

const [webFolder, capture, outFolder] = process.argv.slice(2);
if (!outFolder) {
  console.error('usage: node play.mjs WEB-FOLDER TIC-CAPTURE OUTPUT-FOLDER');
  process.exit(2);
}

const kEnterAfter = 30;    // scene 1 frames shown before Enter
const kEscAfter = 8;       // scene 4 frames shown before Esc
const kScene1Frames = 60;   // scene 1 frames kept for reference
const kScene4Frames = 40;
const kPageFiles = ['/', '/style.css', '/page.js', '/tic.js', '/tic.wasm'];

const failures = [];
const check = (ok, what) => {
  console.log(`${ok ? 'ok  ' : 'FAIL'}  ${what}`);
  if (!ok) failures.push(what);
  return ok;
};
const seconds = (ms) => (ms / 1000).toFixed(2) + ' s';

// --- the reference: tic-capture's frames and cards --------------------------

const started = Date.now();
const reference = path.join(outFolder, 'reference');
fs.rmSync(reference, { recursive: true, force: true });
fs.mkdirSync(reference, { recursive: true });
const run = promisify(execFile);
const { stdout: hashLines } = await run(capture, ['--hashes', '--quiet', '--card-png', reference],
                                        { maxBuffer: 1 << 24 });
const firstOf = {};
let lastPresent = 0;
for (const line of hashLines.split('\n')) {
  const words = line.split(' ');
  if (words[0] !== 'present') continue;
  const present = Number(words[1]), scene = Number(words[3]);
  if (!(scene in firstOf)) firstOf[scene] = present;
  lastPresent = present;
}
for (const scene of [1, 2, 3, 4, 5])
  if (!(scene in firstOf)) throw new Error(`tic-capture showed no scene ${scene}`);
await Promise.all([
  run(capture, ['--quiet', '--png', reference, '--from', '1', '--to', String(kScene1Frames)]),
  run(capture, ['--quiet', '--png', reference, '--from', String(firstOf[2]), '--to', String(firstOf[4] + kScene4Frames - 1)]),
]);

const load = (file) => {
  const { width, height, rgba } = readPng(path.join(reference, file));
  return { width, height, rgba, hash: fnv1a32(rgba) };
};
const presentFile = (n) => `present-${String(n).padStart(5, '0')}.png`;
const frames = (scene, count) => Array.from({ length: count }, (_, i) => load(presentFile(firstOf[scene] + i)));
const groupCard = load('card-1.png'), presentsCard = load('card-2.png'), endCard = load('card-3.png');
const scene1 = frames(1, kScene1Frames);
const scene2 = frames(2, firstOf[3] - firstOf[2]);
const scene3 = frames(3, firstOf[4] - firstOf[3]);
const scene4 = frames(4, kScene4Frames);
console.log(`reference: tic-capture's cards, scene 1 frames 1..${kScene1Frames}, all ${scene2.length} of scene 2, ` +
            `all ${scene3.length} of scene 3, scene 4 frames 1..${kScene4Frames} (of ${lastPresent} presents), ` +
            `made in ${seconds(Date.now() - started)}`);

// --- the page --------------------------------------------------------------

// Runs in the page before its own scripts.
function watchCanvas() {
  const pictures = [];
  window.ticPictures = pictures;
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (image, ...rest) {
    const data = image.data;
    let hash = 0x811c9dc5;
    for (let i = 0; i < data.length; ++i) hash = Math.imul(hash ^ data[i], 0x01000193);
    pictures.push({ time: performance.now(), hash: hash >>> 0 });
    return put.call(this, image, ...rest);
  };
}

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
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    return { width: canvas.width, height: canvas.height, pixels: btoa(text) };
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

const { server, url } = await serveFolder(webFolder);
const origin = new URL(url).origin;
const browser = await launchChromium();
const problems = [];
const requests = [];
try {
  // --- the whole way through, with Enter and Esc ---------------------------
  const page = await openPage(browser, url, problems, requests);

  await waitForPictures(page, 10000, 'the group card', 1);
  let pictures = await pictureList(page);
  check(pictures[0].hash === groupCard.hash, 'the first picture is the group card');
  const firstCard = pictures[0].time;
  console.log(`      time to the first card: ${Math.round(firstCard)} ms from the start of the page's loading`);
  sameImage(await grab(page), groupCard, 'group card');

  await waitForPictures(page, 5000, 'the presents card', 2);
  pictures = await pictureList(page);
  check(pictures[1].hash === presentsCard.hash, 'the second picture is the presents card');
  sameImage(await grab(page), presentsCard, 'presents card');
  const cardTime = pictures[1].time - pictures[0].time;
  check(cardTime >= 2990 && cardTime < 3500, `the group card stayed ${seconds(cardTime)} (3 s)`);

  await waitForPictures(page, 8000, `scene 1's frame ${kEnterAfter}`, 2 + kEnterAfter);
  await page.keyboard.press('Enter');
  const enterAt = await page.evaluate(() => performance.now());

  // Keys other than Enter and Esc change nothing: scene 2 still plays whole.
  await waitForPicture(page, 5000, "scene 2's 20th frame", scene2[19].hash);
  for (const key of ['Space', 'KeyA', 'Digit7', 'ArrowUp', 'F2']) await page.keyboard.press(key);
  await waitForPicture(page, 5000, "scene 2's 60th frame", scene2[59].hash);
  const midScene = await grab(page);
  const shownNow = scene2.find((frame) => frame.hash === fnv1a32(midScene.rgba));
  if (check(shownNow !== undefined, 'a frame grabbed during scene 2 is one of tic-capture\'s scene 2 frames'))
    sameImage(midScene, shownNow, `scene 2 frame ${scene2.indexOf(shownNow) + 1}`);

  await waitForPicture(page, 8000, "scene 4's first frame", scene4[0].hash);
  const scene4Seen = (await pictureList(page)).findIndex((picture) => picture.hash === scene4[0].hash);
  await waitForPictures(page, 5000, `scene 4's frame ${kEscAfter}`, scene4Seen + kEscAfter);
  await page.screenshot({ path: path.join(outFolder, 'page.png') });
  await page.keyboard.press('Escape');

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

  // The run, picture by picture. Scene 2 opens with black frames, as scene 1
  // does, so its start is looked for after the frames shown before Enter.
  const scene2Start = pictures.findIndex((picture, i) => i >= 2 + kEnterAfter && picture.hash === scene2[0].hash);
  const scene1Shown = scene2Start - 2;
  check(scene2Start > 0 && scene1Shown < kEnterAfter + 10,
        `Enter cut scene 1 after ${scene1Shown} of its ${firstOf[2] - 1} frames, ` +
        `${seconds(pictures[scene2Start].time - enterAt)} after the press`);
  // Every tick of scene 1 is a step: a frame that follows a present of two
  // ticks differs from tic-capture's, so frames after a gap of more than 1.5
  // ticks between pictures are counted but not held to the reference.
  let scene1Held = 1;
  while (scene1Held < scene1Shown && pictures[2 + scene1Held].time - pictures[1 + scene1Held].time <= 24)
    ++scene1Held;
  const scene1Same = matchingRun(pictures, 2, scene1);
  check(scene1Same >= scene1Held, `the first ${scene1Held} frames of scene 1 equal tic-capture's, in order`);
  if (scene1Held < scene1Shown)
    console.log(`      (a gap of ${Math.round(pictures[2 + scene1Held].time - pictures[1 + scene1Held].time)} ms ` +
                `after frame ${scene1Held}: ${scene1Same} of ${scene1Shown} equal)`);
  check(matchingRun(pictures, scene2Start, scene2) === scene2.length,
        `all ${scene2.length} frames of scene 2 equal tic-capture's, in order`);
  const scene3Start = scene2Start + scene2.length;
  check(matchingRun(pictures, scene3Start, scene3) === scene3.length,
        `all ${scene3.length} frames of scene 3 equal tic-capture's, in order`);
  const scene4Start = scene3Start + scene3.length;
  const scene4Shown = endCardAt - scene4Start;
  check(scene4Shown >= kEscAfter && matchingRun(pictures, scene4Start, scene4) === scene4Shown,
        `the ${scene4Shown} frames of scene 4 before Esc equal tic-capture's, in order`);
  check(endCardAt === pictures.length - 1, 'the end card is the last picture');

  // The page fits the canvas to the window by whole multiples, unsmoothed.
  const shownSize = () => page.evaluate(() => {
    const canvas = document.getElementById('screen');
    return `${canvas.width}x${canvas.height} shown at ${canvas.clientWidth}x${canvas.clientHeight}, ` +
           getComputedStyle(canvas).imageRendering;
  });
  const sizes = [];
  for (const [width, height] of [[800, 600], [1600, 1000], [500, 400]]) {
    await page.setViewport({ width, height });
    await new Promise((resolve) => setTimeout(resolve, 100));
    sizes.push(`${width}x${height}: ${await shownSize()}`);
  }
  check(sizes[0].endsWith('640x400 shown at 640x400, pixelated') &&
        sizes[1].endsWith('640x400 shown at 1280x800, pixelated') &&
        /640x400 shown at (\d+)x\d+, pixelated$/.test(sizes[2]) && Number(/at (\d+)x/.exec(sizes[2])[1]) < 500,
        `the canvas fits the window (${sizes.join('; ')})`);
  await page.setViewport({ width: 800, height: 600 });
  await page.click('#fullscreen');
  const whole = await within(3000, 'full screen', page.waitForFunction(() => {
    const stage = document.getElementById('stage'), canvas = document.getElementById('screen');
    return document.fullscreenElement === stage && stage.clientWidth >= canvas.clientWidth &&
           `${stage.clientWidth}x${stage.clientHeight}: the canvas at ${canvas.clientWidth}x${canvas.clientHeight}`;
  }, { polling: 20, timeout: 0 }));
  const wholeText = await whole.jsonValue();
  const [stageX, stageY, shownX, shownY] = wholeText.match(/\d+/g).map(Number);
  const multiple = Math.floor(Math.min(stageX / 640, stageY / 400));
  check(shownX === 640 * multiple && shownY === 400 * multiple,
        `the full screen button puts the stage on the whole screen, ${wholeText}`);
  await page.evaluate(() => document.exitFullscreen());
  check((await page.cookies()).length === 0 && (await page.evaluate(() => document.cookie)) === '', 'no cookies');
  await page.close();

  // --- leaving the page ends the demo at once, without the end card -------
  const closing = await openPage(browser, url, problems, requests);
  await waitForPictures(closing, 10000, 'the group card (second visit)', 1);
  await closing.evaluate(() => window.dispatchEvent(new PageTransitionEvent('pagehide', { persisted: false })));
  await waitForEnd(closing, 5000);
  const left = await pictureList(closing);
  check(left.length === 1 && left[0].hash === groupCard.hash,
        'leaving the page during the group card ends the demo with the group card still shown, no end card');
  await closing.close();

  const strangers = requests.filter((request) => !kPageFiles.includes(new URL(request).pathname) ||
                                                 new URL(request).origin !== origin);
  check(strangers.length === 0, `the page asked for its own files only (${requests.length} requests` +
                                (strangers.length ? `; also ${strangers.join(', ')}` : '') + ')');
  check(problems.length === 0, 'no page error, console error or failed request' +
                               (problems.length ? ':\n      ' + problems.join('\n      ') : ''));
} catch (error) {
  check(false, error.message);
} finally {
  await browser.close();
  server.close();
}

console.log(`browser test: ${failures.length === 0 ? 'passed' : failures.length + ' failed'} in ` +
            `${seconds(Date.now() - started)}`);
process.exitCode = failures.length === 0 ? 0 : 1;
