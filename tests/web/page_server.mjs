// The web build's server for the page tests that share it (ctest's fixture):
// `start` serves the folder with the page's own server in a process of its
// own, its output in STATE.log, and leaves STATE holding its pid and address;
// `stop` ends it.
//   node page_server.mjs start WEB-FOLDER STATE
//   node page_server.mjs stop STATE
import fs from 'node:fs';
import path from 'node:path';
import { spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';

const kServer = path.join(path.dirname(fileURLToPath(import.meta.url)), '../../programs/web/serve.mjs');
const kUsage = 'usage: node page_server.mjs start WEB-FOLDER STATE | stop STATE';
const [verb, ...rest] = process.argv.slice(2);

function fail(line) {
  console.error(`page_server.mjs: ${line}`);
  process.exit(1);
}

if (verb === 'start' && rest.length === 2) {
  const [folder, state] = rest;
  const logFile = `${state}.log`;
  // Not the test's pipes: ctest waits for those to close.
  const log = fs.openSync(logFile, 'w');
  const child = spawn(process.execPath, [kServer, folder], { detached: true, stdio: ['ignore', log, log] });
  child.unref();
  const until = Date.now() + 10000;
  for (;;) {
    const output = fs.readFileSync(logFile, 'utf8');
    // Started once its last line, the address to open, is out.
    const found = /^open (http:\/\/\S+)/m.exec(output);
    if (found) {
      fs.writeFileSync(state, `${child.pid} ${found[1]}\n`);
      console.log(`serving ${folder} at ${found[1]} (pid ${child.pid})`);
      break;
    }
    if (child.exitCode !== null || Date.now() > until) fail(`the server did not start:\n${output}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
} else if (verb === 'stop' && rest.length === 1) {
  const [state] = rest;
  if (!fs.existsSync(state)) fail(`${state}: no server was started`);
  const pid = Number(fs.readFileSync(state, 'utf8').split(' ')[0]);
  try {
    process.kill(pid);
  } catch (error) {
    fail(`the server (pid ${pid}) was not running: ${error.message}`);
  }
  fs.rmSync(state);
  console.log(`stopped the server (pid ${pid})`);
} else {
  console.error(kUsage);
  process.exit(2);
}
