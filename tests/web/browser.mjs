// What the browser tests share: the system's Chromium driven by
// puppeteer-core (found in the node_modules folder named by
// TIC_WEB_NODE_MODULES, where scripts/test-web installs it with npm ci), and a
// page folder served on 127.0.0.1 by the page's own server.
import { createRequire } from 'node:module';
import path from 'node:path';

import { serveFolder } from '../../programs/web/serve.mjs';

export { serveFolder };

export function loadPuppeteer() {
  const modules = process.env.TIC_WEB_NODE_MODULES;
  if (!modules) throw new Error('TIC_WEB_NODE_MODULES must name the node_modules folder that holds puppeteer-core');
  return createRequire(path.join(path.resolve(modules), 'resolve-from-here.js'))('puppeteer-core');
}

export async function launchChromium() {
  const puppeteer = loadPuppeteer();
  return puppeteer.launch({
    executablePath: process.env.TIC_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    // As root Chromium needs --no-sandbox; /dev/shm is small in containers.
    args: ['--no-sandbox', '--disable-dev-shm-usage', '--window-size=800,600'],
    defaultViewport: { width: 800, height: 600 },
  });
}

// Fails with a clear line when a promise takes longer than it should.
export function within(milliseconds, what, promise) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: not within ${milliseconds / 1000} s`)), milliseconds);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}
