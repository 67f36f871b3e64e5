// Plays the pacing page (tic-web-pacing) whole in headless Chromium and
// prints its table: per scene, the share of presents that returned their
// minimum tick count, the milliseconds per present and the demo's speed,
// then the page's own CPU time as the browser counts it.
//   node pacing.mjs PACING-FOLDER
import { launchChromium, serveFolder, within } from './browser.mjs';

const folder = process.argv[2];
if (!folder) {
  console.error('usage: node pacing.mjs PACING-FOLDER');
  process.exit(2);
}
const { server, url } = await serveFolder(folder);
const browser = await launchChromium();
try {
  const page = await browser.newPage();
  const lines = [];
  const problems = [];
  page.on('console', (message) => {
    if (message.type() === 'log') lines.push(message.text());
    else if (message.type() === 'error') problems.push(message.text());
  });
  page.on('pageerror', (error) => problems.push(error.message));
  const started = Date.now();
  await page.goto(url);
  await within(180000, 'the whole demo', page.waitForFunction(
    () => document.getElementById('status').textContent.includes('has ended'), { polling: 200, timeout: 0 }));
  const metrics = await page.metrics();
  for (const line of lines) console.log(line);
  console.log(`page: ${((Date.now() - started) / 1000).toFixed(1)} s from loading to the end; ` +
              `the page's tasks took ${metrics.TaskDuration.toFixed(1)} s of CPU ` +
              `(script ${metrics.ScriptDuration.toFixed(1)} s)`);
  if (problems.length > 0) {
    console.error('page errors:\n  ' + problems.join('\n  '));
    process.exitCode = 1;
  }
} finally {
  await browser.close();
  server.close();
}
