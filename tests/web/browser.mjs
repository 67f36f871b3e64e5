// What the browser tests share: the system's Chromium (or $TIC_CHROMIUM),
// driven over the DevTools protocol by our own driver (chromium.mjs), and a
// page folder served on 127.0.0.1 by the page's own server.
import { launch } from './chromium.mjs';
import { serveFolder } from '../../programs/web/serve.mjs';

export { serveFolder };

export function launchChromium() {
  const args = ['--disable-dev-shm-usage', '--window-size=800,600'];
  // Chromium refuses to run its sandbox as root.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return launch({
    executablePath: process.env.TIC_CHROMIUM || '/usr/bin/chromium',
    args,
    viewport: { width: 800, height: 600 },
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
