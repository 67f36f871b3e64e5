// Plays the pacing page (tic-web-pacing) whole in headless Chromium and
// prints its table: per scene, the share of presents that returned their
// minimum tick count, the milliseconds per present and the demo's speed,
// then the page's own CPU time as the browser counts it. Given a second
// folder (an older build's pacing page), plays that too in the same browser,
// one after the other, and prints the ratio of their CPU times. Chromium
// only: the CPU time is a DevTools measurement (page.metrics), which
// Firefox's WebDriver BiDi does not offer.
//   node pacing.mjs PACING-FOLDER [OLD-PACING-FOLDER]
import { launchChromium, serveFolder, within } from './browser.mjs';

const folders = process.argv.slice(2);
if (folders.length < 1 || folders.length > 2) {
  console.error('usage: node pacing.mjs PACING-FOLDER [OLD-PACING-FOLDER]');
  process.exit(2);
}
console.log("in Chromium only: the page's CPU time is a DevTools measurement, which Firefox does not offer");
const browser = await launchChromium();
const cpu = [];
try {
  for (const folder of folders) {
    const { server, url } = await serveFolder(folder);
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
      console.log(`--- ${folder}`);
      for (const line of lines) console.log(line);
      console.log(`page: ${((Date.now() - started) / 1000).toFixed(1)} s from loading to the end; ` +
                  `the page's tasks took ${metrics.TaskDuration.toFixed(1)} s of CPU ` +
                  `(script ${metrics.ScriptDuration.toFixed(1)} s)`);
      cpu.push(metrics.TaskDuration);
      if (problems.length > 0) {
        console.error('page errors:\n  ' + problems.join('\n  '));
        process.exitCode = 1;
      }
      await page.close();
    } finally {
      server.close();
    }
  }
  if (cpu.length === 2)
    // Milliseconds: a quiet machine's whole run is about 1.5 s of task time.
    console.log(`the page's CPU: ${cpu[0].toFixed(3)} s against ${cpu[1].toFixed(3)} s for ${folders[1]}: ` +
                `${(cpu[0] / cpu[1]).toFixed(2)} x`);
} finally {
  await browser.close();
}
