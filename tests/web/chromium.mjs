// A small driver for Chromium over the DevTools protocol, with nothing but
// node: the browser is started with --remote-debugging-pipe and spoken to on
// its file descriptors 3 (commands in) and 4 (answers and events out), one
// JSON message per NUL-terminated record. Each page is a target attached as
// a flat session, so its messages carry a sessionId on the one pipe.
//
// It offers the part of puppeteer's API the browser tests use, with the same
// meaning: launch, newPage, goto, evaluate, evaluateOnNewDocument,
// waitForFunction, keyboard.press, click, setViewport, screenshot, cookies,
// metrics, the page events 'console', 'pageerror', 'request', 'requestfailed'
// and 'response', and close.
import { spawn } from 'node:child_process';
import { EventEmitter } from 'node:events';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const kCommandMs = 30000;       // any one command
const kNavigationMs = 30000;    // goto, to the page's load event
const kLaunchMs = 30000;        // the browser's first answer
const kCloseMs = 10000;         // the browser's exit after Browser.close
const kStderrKept = 40;         // lines of the browser's stderr kept for a failure

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// --- keys ------------------------------------------------------------------

// What Chromium sends for a key of a US keyboard: the DOM key and code, the
// Windows virtual key code and the text the key types, if any.
function keyDefinitions() {
  const keys = {
    Enter: { key: 'Enter', code: 'Enter', keyCode: 13, text: '\r' },
    Escape: { key: 'Escape', code: 'Escape', keyCode: 27 },
    Space: { key: ' ', code: 'Space', keyCode: 32, text: ' ' },
    Tab: { key: 'Tab', code: 'Tab', keyCode: 9 },
    Backspace: { key: 'Backspace', code: 'Backspace', keyCode: 8 },
    ArrowLeft: { key: 'ArrowLeft', code: 'ArrowLeft', keyCode: 37 },
    ArrowUp: { key: 'ArrowUp', code: 'ArrowUp', keyCode: 38 },
    ArrowRight: { key: 'ArrowRight', code: 'ArrowRight', keyCode: 39 },
    ArrowDown: { key: 'ArrowDown', code: 'ArrowDown', keyCode: 40 },
  };
  keys[' '] = keys.Space;
  keys['\r'] = keys.Enter;
  for (let n = 1; n <= 12; ++n) keys[`F${n}`] = { key: `F${n}`, code: `F${n}`, keyCode: 111 + n };
  for (let c = 0; c < 26; ++c) {
    const lower = String.fromCharCode(97 + c), upper = String.fromCharCode(65 + c);
    keys[`Key${upper}`] = keys[lower] = { key: lower, code: `Key${upper}`, keyCode: 65 + c, text: lower };
  }
  for (let d = 0; d < 10; ++d) {
    const digit = String(d);
    keys[`Digit${digit}`] = keys[digit] = { key: digit, code: `Digit${digit}`, keyCode: 48 + d, text: digit };
  }
  return keys;
}
const kKeys = keyDefinitions();

// --- the pipe ----------------------------------------------------------------

class Connection extends EventEmitter {
  constructor(toBrowser, fromBrowser) {
    super();
    this.toBrowser = toBrowser;
    this.nextId = 1;
    this.pending = new Map();
    this.sessions = new Map();
    this.closed = null;   // why no more answers will come
    let held = [];
    fromBrowser.on('data', (chunk) => {
      let start = 0;
      for (let end = chunk.indexOf(0); end >= 0; end = chunk.indexOf(0, start)) {
        held.push(chunk.subarray(start, end));
        const text = Buffer.concat(held).toString('utf8');
        held = [];
        start = end + 1;
        this.receive(text);
      }
      if (start < chunk.length) held.push(chunk.subarray(start));
    });
    fromBrowser.on('error', () => {});
    toBrowser.on('error', () => {});
  }

  receive(text) {
    let message;
    try {
      message = JSON.parse(text);
    } catch {
      this.emit('problem', new Error(`the browser sent a message that is not JSON: ${text.slice(0, 200)}`));
      return;
    }
    if (message.id !== undefined) {
      const waiting = this.pending.get(message.id);
      if (!waiting) return;
      this.pending.delete(message.id);
      clearTimeout(waiting.timer);
      if (message.error) {
        const data = message.error.data ? ` (${message.error.data})` : '';
        waiting.reject(new Error(`${waiting.method}: ${message.error.message}${data}`));
      } else {
        waiting.resolve(message.result);
      }
      return;
    }
    const target = message.sessionId ? this.sessions.get(message.sessionId) : this;
    if (target) target.emit(message.method, message.params);
  }

  send(method, params = {}, sessionId = undefined, timeout = kCommandMs) {
    if (this.closed) return Promise.reject(new Error(`${method}: ${this.closed}`));
    const id = this.nextId++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.pending.delete(id);
        reject(new Error(`${method}: no answer from the browser within ${timeout / 1000} s`));
      }, timeout);
      this.pending.set(id, { method, resolve, reject, timer });
      this.toBrowser.write(JSON.stringify(message) + '\0');
    });
  }

  // The browser is gone: every command still waiting fails, saying so.
  close(why) {
    if (this.closed) return;
    this.closed = why;
    for (const waiting of this.pending.values()) {
      clearTimeout(waiting.timer);
      waiting.reject(new Error(`${waiting.method}: ${why}`));
    }
    this.pending.clear();
    for (const session of this.sessions.values()) session.emit('gone', why);
  }
}

// --- what the page events hand over -------------------------------------------

class ConsoleMessage {
  constructor(type, text) {
    this.kind = type;
    this.words = text;
  }
  type() { return this.kind; }
  text() { return this.words; }
}

class Request {
  constructor(url) { this.address = url; }
  url() { return this.address; }
}

class Response {
  constructor(url, status) {
    this.address = url;
    this.code = status;
  }
  url() { return this.address; }
  status() { return this.code; }
}

// What waitForFunction resolves to: the truthy value the function returned.
class ValueHandle {
  constructor(value) { this.value = value; }
  async jsonValue() { return this.value; }
}

// A value of the page as node sees it; objects come by value.
function fromRemote(remote) {
  if (remote === undefined) return undefined;
  if ('unserializableValue' in remote) {
    const text = remote.unserializableValue;
    if (text.endsWith('n')) return BigInt(text.slice(0, -1));
    return Number(text);   // NaN, Infinity, -Infinity, -0
  }
  if ('value' in remote) return remote.value;
  return remote.type === 'undefined' ? undefined : remote.description;
}

// The text of a console argument, as a person reading the console sees it.
function argumentText(remote) {
  if ('value' in remote) return String(remote.value);
  if ('unserializableValue' in remote) return remote.unserializableValue;
  if (remote.type === 'undefined') return 'undefined';
  return remote.description ?? remote.type;
}

function exceptionText(details) {
  const described = details.exception?.description;
  if (described) return described.split('\n')[0].replace(/^Uncaught /, '');
  if (details.exception && 'value' in details.exception) return String(details.exception.value);
  return details.text;
}

// A function and its arguments as one expression for the page.
function callText(fn, args) {
  if (typeof fn === 'string') {
    if (args.length > 0) throw new Error('a string to evaluate takes no arguments');
    return fn;
  }
  if (typeof fn !== 'function') throw new Error(`cannot evaluate a ${typeof fn}`);
  const encoded = args.map((arg) => {
    if (arg === undefined) return 'undefined';
    const text = JSON.stringify(arg);
    if (text === undefined) throw new Error(`cannot pass a ${typeof arg} to the page`);
    return text;
  });
  return `(${fn.toString()})(${encoded.join(', ')})`;
}

// --- a page ------------------------------------------------------------------

class Keyboard {
  constructor(page) { this.page = page; }

  async press(name) {
    const definition = kKeys[name];
    if (!definition) throw new Error(`keyboard.press: no key "${name}" (known: ${Object.keys(kKeys).join(', ')})`);
    const { key, code, keyCode, text } = definition;
    const common = { modifiers: 0, key, code, windowsVirtualKeyCode: keyCode, location: 0, isKeypad: false };
    await this.page.send('Input.dispatchKeyEvent', {
      ...common,
      type: text ? 'keyDown' : 'rawKeyDown',
      text: text ?? '',
      unmodifiedText: text ?? '',
      autoRepeat: false,
    });
    await this.page.send('Input.dispatchKeyEvent', { ...common, type: 'keyUp' });
  }
}

class Page extends EventEmitter {
  constructor(connection, targetId, sessionId) {
    super();
    this.connection = connection;
    this.targetId = targetId;
    this.sessionId = sessionId;
    this.keyboard = new Keyboard(this);
    this.requestUrls = new Map();
    this.gone = null;
    this.events = new EventEmitter();   // the protocol's events of this session
    this.events.setMaxListeners(50);
    const on = (method, handler) => this.events.on(method, handler);
    on('gone', (why) => { this.gone = why; });
    on('Runtime.consoleAPICalled', (event) => {
      const type = event.type === 'warning' ? 'warn' : event.type;
      this.emit('console', new ConsoleMessage(type, event.args.map(argumentText).join(' ')));
    });
    // The browser's own messages (a resource that failed to load, a
    // blocked request) reach the console as well.
    on('Log.entryAdded', ({ entry }) => {
      if (entry.source === 'worker') return;
      const type = entry.level === 'warning' ? 'warn' : entry.level;
      this.emit('console', new ConsoleMessage(type, entry.text));
    });
    on('Runtime.exceptionThrown', ({ exceptionDetails }) => {
      // As an Error of the page's own name and message ("TypeError", "x is undefined").
      const text = exceptionText(exceptionDetails);
      const named = /^([A-Za-z]*Error): (.*)$/.exec(text);
      const error = new Error(named ? named[2] : text);
      if (named) error.name = named[1];
      this.emit('pageerror', error);
    });
    on('Network.requestWillBeSent', (event) => {
      this.requestUrls.set(event.requestId, event.request.url);
      this.emit('request', new Request(event.request.url));
    });
    on('Network.responseReceived', (event) => {
      this.emit('response', new Response(event.response.url, event.response.status));
    });
    on('Network.loadingFailed', (event) => {
      this.emit('requestfailed', new Request(this.requestUrls.get(event.requestId) ?? '(unknown)'));
    });
    on('Network.loadingFinished', (event) => this.requestUrls.delete(event.requestId));
  }

  send(method, params = {}, timeout = kCommandMs) {
    if (this.gone) return Promise.reject(new Error(`${method}: ${this.gone}`));
    return this.connection.send(method, params, this.sessionId, timeout);
  }

  // Resolves with the next event of this name for which accept holds.
  nextEvent(method, timeout, what, accept = () => true) {
    return new Promise((resolve, reject) => {
      const finish = () => {
        clearTimeout(timer);
        this.events.off(method, seen);
        this.events.off('gone', lost);
      };
      const seen = (params) => {
        if (!accept(params)) return;
        finish();
        resolve(params);
      };
      const lost = (why) => {
        finish();
        reject(new Error(`${what}: ${why}`));
      };
      const timer = setTimeout(() => {
        finish();
        reject(new Error(`${what}: not within ${timeout / 1000} s`));
      }, timeout);
      this.events.on(method, seen);
      this.events.on('gone', lost);
    });
  }

  async start(viewport) {
    await Promise.all([
      this.send('Page.enable'),
      this.send('Runtime.enable'),
      this.send('Network.enable'),
      this.send('Log.enable'),
      this.send('Performance.enable'),
    ]);
    if (viewport) await this.setViewport(viewport);
  }

  async goto(url, { timeout = kNavigationMs } = {}) {
    const loaded = this.nextEvent('Page.loadEventFired', timeout, `goto ${url}: the page's load event`);
    loaded.catch(() => {});
    const navigated = await this.send('Page.navigate', { url }, timeout);
    if (navigated.errorText) throw new Error(`goto ${url}: ${navigated.errorText}`);
    if (navigated.loaderId) await loaded;   // else the same document: nothing loads
  }

  async evaluate(fn, ...args) {
    const answer = await this.send('Runtime.evaluate', {
      expression: callText(fn, args),
      returnByValue: true,
      awaitPromise: true,
      userGesture: true,
    });
    if (answer.exceptionDetails)
      throw new Error(`evaluate: the page threw: ${exceptionText(answer.exceptionDetails)}`);
    return fromRemote(answer.result);
  }

  async evaluateOnNewDocument(fn, ...args) {
    await this.send('Page.addScriptToEvaluateOnNewDocument', { source: callText(fn, args) });
  }

  // Runs fn in the page every `polling` ms until it returns something
  // truthy, and resolves to a handle of that value; timeout 0 waits for ever.
  async waitForFunction(fn, { polling = 100, timeout = 30000 } = {}, ...args) {
    if (typeof polling !== 'number') throw new Error('waitForFunction: polling is a number of milliseconds here');
    const until = timeout > 0 ? Date.now() + timeout : Infinity;
    for (;;) {
      const value = await this.evaluate(fn, ...args);
      if (value) return new ValueHandle(value);
      if (Date.now() + polling > until) throw new Error(`waitForFunction: ${timeout} ms went by`);
      await sleep(polling);
    }
  }

  async setViewport({ width, height, deviceScaleFactor = 1, isMobile = false }) {
    await this.send('Emulation.setDeviceMetricsOverride', {
      width,
      height,
      deviceScaleFactor,
      mobile: isMobile,
      screenOrientation: width > height ? { angle: 90, type: 'landscapePrimary' } : { angle: 0, type: 'portraitPrimary' },
    });
  }

  // A left click in the middle of the first element the selector finds, as
  // the mouse makes it (so the page counts it as the visitor's gesture).
  async click(selector) {
    const box = await this.evaluate((wanted) => {
      const element = document.querySelector(wanted);
      if (!element) return null;
      element.scrollIntoView({ block: 'center', inline: 'center' });
      const rect = element.getBoundingClientRect();
      return { x: rect.left + rect.width / 2, y: rect.top + rect.height / 2, width: rect.width, height: rect.height };
    }, selector);
    if (!box) throw new Error(`click: no element matches ${selector}`);
    if (box.width === 0 || box.height === 0) throw new Error(`click: ${selector} is not shown`);
    const mouse = { x: box.x, y: box.y, modifiers: 0 };
    await this.send('Input.dispatchMouseEvent', { ...mouse, type: 'mouseMoved', button: 'none' });
    await this.send('Input.dispatchMouseEvent', { ...mouse, type: 'mousePressed', button: 'left', buttons: 1, clickCount: 1 });
    await this.send('Input.dispatchMouseEvent', { ...mouse, type: 'mouseReleased', button: 'left', buttons: 0, clickCount: 1 });
  }

  // The cookies the browser would send to the page's address.
  async cookies() {
    const url = await this.evaluate(() => location.href);
    const { cookies } = await this.send('Network.getCookies', { urls: [url] });
    return cookies;
  }

  // The browser's counters for the page by name: TaskDuration and
  // ScriptDuration in seconds of CPU, JSHeapUsedSize in bytes, and so on.
  async metrics() {
    const { metrics } = await this.send('Performance.getMetrics');
    return Object.fromEntries(metrics.map(({ name, value }) => [name, value]));
  }

  async screenshot({ path: file } = {}) {
    const { data } = await this.send('Page.captureScreenshot', { format: 'png', captureBeyondViewport: false });
    const png = Buffer.from(data, 'base64');
    if (file) fs.writeFileSync(file, png);
    return png;
  }

  async close() {
    if (this.gone) return;
    const destroyed = this.nextEvent('gone', kCommandMs, 'page close');
    destroyed.catch(() => {});
    await this.connection.send('Target.closeTarget', { targetId: this.targetId });
    await destroyed.catch((error) => {
      if (!this.gone) throw error;
    });
  }
}

// --- the browser ---------------------------------------------------------------

class Browser {
  constructor(child, connection, profile, exited, viewport) {
    this.child = child;
    this.connection = connection;
    this.profile = profile;
    this.exited = exited;
    this.viewport = viewport;
    connection.on('Target.detachedFromTarget', ({ sessionId }) => {
      const session = connection.sessions.get(sessionId);
      if (!session) return;
      connection.sessions.delete(sessionId);
      session.emit('gone', 'the page was closed');
    });
  }

  async newPage() {
    const { targetId } = await this.connection.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await this.connection.send('Target.attachToTarget', { targetId, flatten: true });
    const page = new Page(this.connection, targetId, sessionId);
    this.connection.sessions.set(sessionId, page.events);
    await page.start(this.viewport);
    return page;
  }

  async close() {
    try {
      if (!this.connection.closed) {
        await this.connection.send('Browser.close', {}, undefined, kCloseMs).catch(() => {});
      }
      const late = sleep(kCloseMs).then(() => 'late');
      if ((await Promise.race([this.exited, late])) === 'late') {
        killTree(this.child.pid, 3000);
        await this.exited;
      }
    } finally {
      fs.rmSync(this.profile, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 });
    }
  }
}

function pauseMs(ms) {
  Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, ms);
}

// The state and parent of every process, from /proc.
function processTable() {
  const table = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      const [state, parent] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      table.set(Number(name), { state, parent: Number(parent) });
    } catch {
      // gone meanwhile
    }
  }
  return table;
}

// Kills the browser and every process it started, and blocks until they
// are dead: for node's exit, where nothing can be awaited, and the profile
// must not be written to once it is removed.
function killTree(root, limitMs) {
  const table = processTable();
  const tree = [root];
  for (let i = 0; i < tree.length; ++i)
    for (const [pid, { parent }] of table) if (parent === tree[i]) tree.push(pid);
  for (const pid of tree) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      // gone already
    }
  }
  for (const until = Date.now() + limitMs; Date.now() < until; pauseMs(10)) {
    const now = processTable();
    if (tree.every((pid) => !now.has(pid) || 'ZX'.includes(now.get(pid).state))) return;
  }
}

// Starts the browser headless on a fresh profile. args are added to the
// flags below; viewport is every new page's size (null: the window's).
export async function launch({ executablePath, args = [], viewport = null, env = process.env } = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tic-chromium-'));
  const flags = [
    '--headless=new',
    '--remote-debugging-pipe',
    `--user-data-dir=${profile}`,
    '--no-first-run',
    '--no-default-browser-check',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--disable-default-apps',
    '--disable-extensions',
    '--disable-breakpad',
    '--disable-crash-reporter',
    '--disable-client-side-phishing-detection',
    '--disable-features=Translate,MediaRouter,OptimizationHints',
    // A page in a headless window counts as shown: its timers and frames
    // run at full rate.
    '--disable-background-timer-throttling',
    '--disable-backgrounding-occluded-windows',
    '--disable-renderer-backgrounding',
    '--disable-hang-monitor',
    '--disable-ipc-flooding-protection',
    '--password-store=basic',
    '--use-mock-keychain',
    '--force-color-profile=srgb',
    '--hide-scrollbars',
    '--mute-audio',
    ...args,
    'about:blank',
  ];
  const child = spawn(executablePath, flags, { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'], env });
  const stderrLines = [];
  let partial = '';
  child.stderr.setEncoding('utf8');
  child.stderr.on('data', (text) => {
    const lines = (partial + text).split('\n');
    partial = lines.pop();
    stderrLines.push(...lines);
    if (stderrLines.length > kStderrKept) stderrLines.splice(0, stderrLines.length - kStderrKept);
  });
  const tail = () => {
    const lines = [...stderrLines, partial].filter((line) => line.trim() !== '');
    return lines.length ? `; the last lines it wrote:\n    ${lines.join('\n    ')}` : '; it wrote nothing';
  };
  // Should node end without closing the browser (an uncaught error), the
  // browser and its profile go with it.
  const cleanUp = () => {
    if (child.exitCode === null && child.signalCode === null) killTree(child.pid, 3000);
    fs.rmSync(profile, { recursive: true, force: true, maxRetries: 3 });
  };
  // A signal (Ctrl+C, timeout's SIGTERM) ends node without its exit
  // event unless it is caught.
  const onSignal = (signal) => process.exit(signal === 'SIGINT' ? 130 : 143);
  process.once('exit', cleanUp);
  process.once('SIGINT', onSignal);
  process.once('SIGTERM', onSignal);
  let connection;
  const exited = new Promise((resolve) => {
    child.once('error', (error) => {
      connection?.close(`the browser ${executablePath} could not start: ${error.message}`);
      resolve('error');
    });
    child.once('exit', (code, signal) => {
      process.off('exit', cleanUp);
      process.off('SIGINT', onSignal);
      process.off('SIGTERM', onSignal);
      // Let the last of stderr arrive before naming it.
      setTimeout(() => {
        connection?.close(`the browser exited (${signal ? 'signal ' + signal : 'code ' + code})${tail()}`);
        resolve('exited');
      }, 50);
    });
  });
  connection = new Connection(child.stdio[3], child.stdio[4]);
  try {
    const { product } = await connection.send('Browser.getVersion', {}, undefined, kLaunchMs);
    const browser = new Browser(child, connection, profile, exited, viewport);
    browser.product = product;
    return browser;
  } catch (error) {
    child.kill('SIGKILL');
    await exited;
    fs.rmSync(profile, { recursive: true, force: true });
    throw new Error(`launching ${executablePath}: ${error.message}`);
  }
}
