// The page's server (programs/web/serve.mjs) against what a hostile page or
// a careless visitor sends: every row of the table is sent as raw bytes (no
// client tidies the path first), and after every row the server must still
// answer GET / with the page. Then 50 downloads cut off halfway under a low
// descriptor limit, the addresses it listens on, a taken default port, a
// file that cannot be opened, and bad command lines. Tests of node:test.
//   node serve_test.mjs   (or node --test serve_test.mjs)
import assert from 'node:assert/strict';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { spawn, spawnSync } from 'node:child_process';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { kNextPorts, serveFolder } from '../../programs/web/serve.mjs';

const theServer = path.join(path.dirname(fileURLToPath(import.meta.url)), '../../programs/web/serve.mjs');
const root = process.getuid?.() === 0;

// The fixture: a page folder with what a build tree or a careless copy may
// hold next to the page.
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tic-serve-'));
process.on('exit', () => fs.rmSync(work, { recursive: true, force: true }));
fs.chmodSync(work, 0o755);
const folder = path.join(work, 'web');
const outside = path.join(work, 'outside');
// A sibling whose name starts with the folder's: outside, though its path
// begins with the folder's path.
const sibling = path.join(work, 'web-private');
fs.mkdirSync(path.join(folder, 'sub'), { recursive: true });
fs.mkdirSync(path.join(folder, '.git'));
fs.mkdirSync(outside);
fs.mkdirSync(sibling);
// Run from a copy beside the fixture: the user it runs as (nobody, when we
// are root) may not be able to read the source tree (a checkout in /root).
const server = path.join(work, 'serve.mjs');
fs.copyFileSync(theServer, server);
fs.chmodSync(server, 0o644);
fs.writeFileSync(path.join(folder, 'index.html'), '<!doctype html><title>page</title>\n');
fs.writeFileSync(path.join(folder, 'tic.wasm'), Buffer.from([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0]));
fs.writeFileSync(path.join(folder, 'sub', 'index.html'), 'sub\n');
fs.writeFileSync(path.join(folder, '.secret'), 'dotfile\n');
fs.writeFileSync(path.join(folder, '.git', 'config'), 'dotfolder\n');
fs.writeFileSync(path.join(outside, 'passwd'), 'outside\n');
fs.writeFileSync(path.join(sibling, 'key.txt'), 'outside\n');
fs.symlinkSync(outside, path.join(folder, 'linkdir'));
fs.symlinkSync(sibling, path.join(folder, 'private'));
fs.symlinkSync(path.join(outside, 'passwd'), path.join(folder, 'linkfile'));
fs.symlinkSync('index.html', path.join(folder, 'same.html'));
fs.writeFileSync(path.join(folder, 'locked.txt'), 'no one may read this\n');
fs.chmodSync(path.join(folder, 'locked.txt'), 0o000);
// Big enough that no socket buffer holds it: a download of it is cut off.
fs.writeFileSync(path.join(folder, 'big.bin'), Buffer.alloc(32 << 20, 7));
for (const name of fs.readdirSync(folder)) if (name !== 'locked.txt') fs.chmodSync(path.join(folder, name), 0o755);

// A port nobody listens on now (the server refuses port 0).
function freePort() {
  return new Promise((resolve) => {
    const probe = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// Runs the server as a user who cannot read locked.txt: as root, nobody.
async function startServer(extra = [], prefix = []) {
  const command = [...prefix, ...(root ? ['setpriv', '--reuid=65534', '--regid=65534', '--clear-groups'] : []),
                   process.execPath, server, folder, '--port', String(await freePort()), ...extra];
  const child = spawn(command[0], command.slice(1), { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.on('data', (chunk) => { output += chunk; });
  child.stderr.on('data', (chunk) => { output += chunk; });
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`the server did not start: ${output}`)), 10000);
    child.stdout.on('data', () => {
      // Started once its last line, the address to open, is out.
      const found = /at http:\/\/([^/]+):(\d+)\//.exec(output);
      if (!found || !/^open /m.test(output)) return;
      clearTimeout(timer);
      resolve({ child, port: Number(found[2]), output: () => output });
    });
    child.on('exit', (code) => reject(new Error(`the server exited with ${code}: ${output}`)));
  });
}

// One raw request; resolves to { status, headers, body } (body as bytes).
function rawRequest(port, method, target, { host = '127.0.0.1', readBody = true } = {}) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, host);
    const chunks = [];
    socket.setTimeout(5000, () => socket.destroy(new Error(`${method} ${target}: no answer within 5 s`)));
    socket.on('connect', () => socket.write(`${method} ${target} HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n`));
    socket.on('data', (chunk) => chunks.push(chunk));
    socket.on('error', reject);
    socket.on('end', () => {
      const all = Buffer.concat(chunks);
      const split = all.indexOf('\r\n\r\n');
      const head = all.subarray(0, split < 0 ? all.length : split).toString('latin1').split('\r\n');
      const status = Number((/^HTTP\/1\.[01] (\d{3})/.exec(head[0]) || [])[1] || 0);
      const headers = {};
      for (const line of head.slice(1)) {
        const colon = line.indexOf(':');
        if (colon > 0) headers[line.slice(0, colon).toLowerCase()] = line.slice(colon + 1).trim();
      }
      resolve({ status, headers, body: split < 0 ? Buffer.alloc(0) : all.subarray(split + 4) });
    });
  });
}

// Throws unless the server still answers GET / with the page.
async function assertPageStillServed(port, after) {
  const { status, body } = await rawRequest(port, 'GET', '/');
  assert.ok(status === 200 && body.toString().includes('<title>page</title>'),
            `after ${after}, GET / no longer serves the page (HTTP ${status})`);
}

const openDescriptors = (pid) => fs.readdirSync(`/proc/${pid}/fd`).length;

// (method, raw target) -> status, and what else the answer must show.
const kRows = [
  ['GET', '/', 200, { 'content-type': /^text\/html/ }],
  ['GET', '/index.html', 200],
  ['GET', '/tic.wasm', 200, { 'content-type': /^application\/wasm$/, 'content-length': /^8$/ }],
  ['HEAD', '/tic.wasm', 200, { 'content-length': /^8$/ }, 0],
  ['GET', '/index.html?x=1#y', 200],
  ['GET', '/%00', 400],
  ['GET', '/index.html%00.txt', 400],
  ['HEAD', '/tic.wasm%00', 400],
  ['GET', '/%zz', 400],
  ['GET', 'index.html', 400],
  ['GET', 'http://example.com/index.html', 400],
  ['GET', '/../outside/passwd', 400],
  ['GET', '/%2e%2e/outside/passwd', 400],
  ['GET', '/sub/..%2f..%2foutside%2fpasswd', 400],
  ['GET', '//etc/passwd', 404],
  ['GET', '/linkdir/passwd', 404],
  ['GET', '/linkfile', 404],
  ['GET', '/private/key.txt', 404],
  ['GET', '/same.html', 200],
  ['GET', '/.secret', 400],
  ['GET', '/.git/config', 400],
  ['GET', '/sub/./index.html', 400],
  ['GET', '/sub', 301, { location: /^\/sub\/$/ }],
  ['GET', '/sub?a=b', 301, { location: /^\/sub\/\?a=b$/ }],
  // Leading slashes collapse: never a protocol-relative Location.
  ['GET', '//sub', 301, { location: /^\/sub\/$/ }],
  ['GET', '///sub?a=b', 301, { location: /^\/sub\/\?a=b$/ }],
  ['GET', '/sub/', 200],
  ['GET', '/nothing-here', 404],
  ['GET', '/index.html/', 404],
  ['GET', '/locked.txt', 403],
  ['POST', '/', 405, { allow: /^GET, HEAD$/ }],
  ['DELETE', '/index.html', 405, { allow: /^GET, HEAD$/ }],
  ['PUT', '/new.html', 405, { allow: /^GET, HEAD$/ }],
  ['OPTIONS', '*', 405, { allow: /^GET, HEAD$/ }],
  ['GET', '/' + 'a'.repeat(20000), 431],
  ['BREW', '/', 400],
];


test('raw requests, and the page still served after each', async (t) => {
  // A row that ends the server fails, and the next row gets a new one.
  let { child, port } = await startServer();
  try {
    for (const [method, target, status, headers = {}, bodyLength] of kRows) {
      const shown = target.length > 60 ? target.slice(0, 40) + `... (${target.length} characters)` : target;
      await t.test(`${method} ${shown} -> ${status}`, async () => {
        try {
          const answer = await rawRequest(port, method, target);
          assert.notEqual(answer.body.toString(), 'outside\n', 'SERVED A FILE FROM OUTSIDE THE FOLDER');
          assert.equal(answer.status, status);
          for (const [name, pattern] of Object.entries(headers))
            assert.match(answer.headers[name] ?? '(none)', pattern, `the ${name} header`);
          if (bodyLength !== undefined) assert.equal(answer.body.length, bodyLength, 'the length of the body');
        } finally {
          try {
            await assertPageStillServed(port, `${method} ${shown}`);
          } catch (error) {
            child.kill();
            ({ child, port } = await startServer());
            throw error;
          }
        }
      });
    }
  } finally {
    child.kill();
  }
});

test('50 downloads cut off halfway under prlimit --nofile=60 leak no descriptor', async () => {
  // 50 leaked files would exceed the limit.
  const limited = await startServer([], ['prlimit', '--nofile=60']);
  try {
    await new Promise((resolve) => setTimeout(resolve, 200));
    const before = openDescriptors(limited.child.pid);
    for (let i = 0; i < 50; ++i) {
      await new Promise((resolve) => {
        const socket = net.connect(limited.port, '127.0.0.1');
        socket.on('connect', () => socket.write('GET /big.bin HTTP/1.1\r\nHost: x\r\n\r\n'));
        socket.once('data', () => { socket.destroy(); resolve(); });
        socket.on('error', resolve);
        socket.on('close', resolve);
      });
    }
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.equal(limited.child.exitCode, null, 'the server exited');
    const after = openDescriptors(limited.child.pid);
    assert.ok(after <= before + 2, `${before} descriptors open before, ${after} after`);
    await assertPageStillServed(limited.port, 'the cut-off downloads');
  } finally {
    limited.child.kill();
  }
});

// Bound beyond loopback only when asked; the three ways of asking for
// every address alike: the every-address line, an address to open that
// works here, and (where the machine has one) its outside address served.
test('the addresses it listens on', async (t) => {
  const address = Object.values(os.networkInterfaces()).flat()
    .find((entry) => entry && entry.family === 'IPv4' && !entry.internal)?.address;
  if (!address) t.diagnostic('no address beyond loopback on this machine: only loopback tried');
  const reached = (port, host) => rawRequest(port, 'GET', '/', { host }).then((answer) => answer.status === 200, () => false);
  await t.test(`by default 127.0.0.1 only${address ? ` (${address} is refused)` : ''}`, async () => {
    const loopback = await startServer();
    try {
      assert.doesNotMatch(loopback.output(), /every address/);
      assert.match(loopback.output(), /127\.0\.0\.1/);
      if (address) assert.equal(await reached(loopback.port, address), false, `${address} served`);
    } finally {
      loopback.child.kill();
    }
  });
  const ipv6 = Object.values(os.networkInterfaces()).flat().some((entry) => entry && entry.family === 'IPv6');
  if (!ipv6) t.diagnostic('no IPv6 on this machine: --host :: not tried');
  for (const host of ['0', '0.0.0.0', ...(ipv6 ? ['::'] : [])]) {
    await t.test(`--host ${host}: every address`, async () => {
      const wide = await startServer(['--host', host]);
      try {
        const lines = wide.output().trim().split('\n');
        assert.ok(lines.some((line) => line.startsWith('every address of this machine: from another one, http://')),
                  `no every-address line in:\n${wide.output()}`);
        assert.equal(/^open (http:\/\/\S+)/.exec(lines.at(-1))?.[1], `http://127.0.0.1:${wide.port}/`);
        assert.ok(await reached(wide.port, '127.0.0.1'), '127.0.0.1 not served');
        if (address) assert.ok(await reached(wide.port, address), `${address} not served`);
      } finally {
        wide.child.kill();
      }
    });
  }
});

test('a taken default port gives way to the next free one, not a random port', async () => {
  // The second of two taken here, as 8000 gives way to 8001, 8002, ...
  const held = [];
  try {
    for (let tries = 0; held.length < 2 && tries < 20; ++tries) {
      const first = held.length === 0 ? 0 : held[0].address().port + 1;
      const probe = net.createServer();
      const bound = first <= 65535 - kNextPorts && await new Promise((resolve) => {
        probe.once('error', () => resolve(false));
        probe.listen(first, '127.0.0.1', () => resolve(true));
      });
      if (bound) held.push(probe);
      else for (const taken of held.splice(0)) taken.close();
    }
    assert.equal(held.length, 2, 'no two neighbouring ports to take');
    const start = held[0].address().port;
    const stepped = await serveFolder(folder, { port: start, freeIfTaken: true });
    const got = stepped.server.address().port;
    stepped.server.close();
    assert.ok(got > start + 1 && got <= start + kNextPorts, `port ${start} and ${start + 1} taken: the server took ${got}`);
    assert.equal(stepped.url, `http://127.0.0.1:${got}/`);
  } finally {
    for (const taken of held) taken.close();
  }
});

test('command lines that cannot serve: the reason, the usage line, exit 2', async (t) => {
  const kBadArguments = [
    [['--port', '0'], /port '0'/], [['--port', 'abc'], /port 'abc'/], [['--port', '70000'], /port '70000'/],
    [['--port', '-1'], /port '-1'/], [['--port', '1.5'], /port '1.5'/], [['--port', ''], /port ''/],
    [['--port'], /--port needs a value/], [['--colour'], /unknown option/], [[folder, 'extra'], /one folder only/],
    [['--host', '203.0.113.7'], /host 203\.0\.113\.7 is not an address/],
    [['--host', 'fe80::1'], /host fe80::1 is not an address/], [['--host', ''], /host '' is empty/],
  ];
  // Port 80 as a user who may not bind it.
  const unprivileged = Number(fs.readFileSync('/proc/sys/net/ipv4/ip_unprivileged_port_start', 'utf8'));
  if (unprivileged > 80) kBadArguments.push([['--port', '80'], /port 80 needs root/, true]);
  else t.diagnostic('this system lets anyone bind port 80: that row is not tried');
  for (const [args, reason, asNobody] of kBadArguments) {
    await t.test(`serve.mjs ${args.join(' ')}`, () => {
      const command = [...(asNobody && root ? ['setpriv', '--reuid=65534', '--regid=65534', '--clear-groups'] : []),
                       process.execPath, server, ...(args[0] === folder ? [] : [folder]), ...args];
      const run = spawnSync(command[0], command.slice(1), { encoding: 'utf8', timeout: 10000 });
      const lines = run.stderr.trim().split('\n');
      assert.equal(run.status, 2, run.stderr);
      assert.equal(lines.length, 2, run.stderr);
      assert.match(lines[0], reason);
      assert.match(lines[1], /^usage: /);
    });
  }
  await t.test('a folder without index.html', () => {
    const missing = spawnSync(process.execPath, [server, work], { encoding: 'utf8' });
    assert.equal(missing.status, 2, missing.stderr);
    assert.match(missing.stderr, /holds no index\.html/);
  });
});
