// Serves one folder of static files and nothing else: the page folder of the
// web build, on 127.0.0.1 unless told otherwise. Any static web server does
// the same; this one needs only node, which the web build's compiler brings.
//   node serve.mjs FOLDER [--port N] [--host ADDR]
// Only GET and HEAD; only regular files inside the folder (no dotfiles, no
// symbolic link that leads out of it); a folder asked without its slash is
// redirected to it; no request, however odd, ends the server.
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { pipeline } from 'node:stream';
import { pathToFileURL } from 'node:url';

const kUsage = 'usage: node serve.mjs FOLDER [--port N] [--host ADDR]   ' +
               '(FOLDER holds index.html; port 8000 and host 127.0.0.1 unless given)';
export const kDefaultPort = 8000;
export const kDefaultHost = '127.0.0.1';
// A default port that is taken gives way to the next ones first, so the
// address stays one a person can guess, and then to any free port.
export const kNextPorts = 9;
// The host names that mean every address of the machine; '0' is the
// short form people type for 0.0.0.0.
const kEveryAddress = new Set(['0', '0.0.0.0', '::']);
const isEveryAddress = (host) => kEveryAddress.has(host);

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  // WebAssembly.instantiateStreaming insists on this type.
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.txt': 'text/plain; charset=utf-8',
};

// The folder's path segments of a request target, or null when it names
// nothing we serve: not an absolute path, bad %-encoding, a NUL byte, or a
// segment that starts with a dot ("..", ".", dotfiles).
function segmentsOf(target) {
  if (!target.startsWith('/')) return null;
  const end = target.search(/[?#]/);
  let name;
  try {
    name = decodeURIComponent(end < 0 ? target : target.slice(0, end));
  } catch {
    return null;
  }
  if (name.includes('\0')) return null;
  const segments = name.split('/').filter((segment) => segment !== '');
  if (segments.some((segment) => segment.startsWith('.'))) return null;
  return segments;
}

// Where a symbolic link may lead: the folder itself or below it.
const inside = (root, real) => real === root || real.startsWith(root + path.sep);

function statusFor(error) {
  if (error.code === 'ENOENT' || error.code === 'ENOTDIR' || error.code === 'ELOOP') return 404;
  if (error.code === 'EACCES' || error.code === 'EPERM') return 403;
  if (error.code === 'EMFILE' || error.code === 'ENFILE') return 503;
  return 500;
}

async function answer(root, request, response) {
  const fail = (code, text, headers = {}) => {
    response.writeHead(code, { 'Content-Type': 'text/plain; charset=utf-8', ...headers });
    response.end(text + '\n');
  };
  if (request.method !== 'GET' && request.method !== 'HEAD')
    return fail(405, 'only GET and HEAD', { Allow: 'GET, HEAD' });
  const segments = segmentsOf(request.url);
  if (segments === null) return fail(400, 'bad path');
  let file = path.join(root, ...segments);
  let real;
  try {
    real = await fs.promises.realpath(file);
    if (!inside(root, real)) return fail(404, 'not found');
    const target = request.url;
    const bare = target.split(/[?#]/)[0];
    if (!(await fs.promises.stat(real)).isDirectory()) {
      if (bare.endsWith('/')) return fail(404, 'not found');
    } else {
      if (!bare.endsWith('/')) {
        // Made from the segments, never from the raw target: '//sub' as it
        // came would be a protocol-relative redirect to a host named sub.
        const rest = target.slice(bare.length);
        const location = segments.map((segment) => '/' + encodeURIComponent(segment)).join('') + '/';
        return fail(301, 'moved', { Location: location + rest });
      }
      file = path.join(real, 'index.html');
      real = await fs.promises.realpath(file);
      if (!inside(root, real)) return fail(404, 'not found');
    }
  } catch (error) {
    return fail(statusFor(error), 'not served');
  }
  // Opened first and then looked at, so the file served is the file checked.
  let handle;
  try {
    handle = await fs.promises.open(real, fs.constants.O_RDONLY | fs.constants.O_NONBLOCK);
    const stats = await handle.stat();
    if (!stats.isFile()) {
      await handle.close();
      return fail(404, 'not found');
    }
    response.writeHead(200, {
      'Content-Type': kTypes[path.extname(real)] || 'application/octet-stream',
      'Content-Length': stats.size,
      'Cache-Control': 'no-cache',
      'X-Content-Type-Options': 'nosniff',
    });
    if (request.method === 'HEAD') {
      await handle.close();
      return response.end();
    }
  } catch (error) {
    if (handle) await handle.close().catch(() => {});
    return fail(statusFor(error), 'not served');
  }
  // pipeline closes the file however the transfer ends, a reader that goes
  // away halfway included.
  pipeline(handle.createReadStream({ autoClose: true }), response, () => {});
}

function listen(server, port, host) {
  return new Promise((resolve, reject) => {
    const failed = (error) => {
      server.off('listening', done);
      reject(error);
    };
    const done = () => {
      server.off('error', failed);
      resolve();
    };
    server.once('error', failed);
    server.once('listening', done);
    server.listen(port, host);
  });
}

// Resolves to { server, url } once the folder is served; url is an address
// this machine's browser can open (loopback for every address). Port 0 takes
// a free port; a taken port is an error unless freeIfTaken: then the next
// kNextPorts ports, then any free one.
export async function serveFolder(folder, { port = 0, host = kDefaultHost, freeIfTaken = false } = {}) {
  const root = fs.realpathSync(path.resolve(folder));
  const server = http.createServer((request, response) => {
    answer(root, request, response).catch(() => {
      if (!response.headersSent) response.writeHead(500).end();
      else response.destroy();
    });
  });
  const bound = isEveryAddress(host) ? (host === '::' ? '::' : '0.0.0.0') : host;
  const tries = [port];
  if (freeIfTaken && port !== 0) {
    for (let next = port + 1; next <= Math.min(port + kNextPorts, 65535); ++next) tries.push(next);
    tries.push(0);
  }
  for (const [i, next] of tries.entries()) {
    try {
      await listen(server, next, bound);
      break;
    } catch (error) {
      if (error.code !== 'EADDRINUSE' || i + 1 === tries.length) throw error;
    }
  }
  const opened = isEveryAddress(host) ? kDefaultHost : host;
  const shown = opened.includes(':') ? `[${opened}]` : opened;
  return { server, url: `http://${shown}:${server.address().port}/` };
}

function usageError(reason) {
  console.error(`serve.mjs: ${reason}`);
  console.error(kUsage);
  process.exit(2);
}

// A port as people write it: a whole decimal number 1..65535.
function parsePort(text) {
  if (!/^[0-9]+$/.test(text)) return null;
  const port = Number(text);
  return port >= 1 && port <= 65535 ? port : null;
}

async function main(args) {
  let folder, port = kDefaultPort, host = kDefaultHost, portGiven = false;
  for (let i = 0; i < args.length; ++i) {
    const arg = args[i];
    if (arg === '--help' || arg === '-h') {
      console.log(kUsage);
      return;
    }
    if (arg === '--port' || arg === '--host') {
      if (i + 1 >= args.length) usageError(`${arg} needs a value`);
      const value = args[++i];
      if (arg === '--host') {
        // An empty host would be every address, unasked.
        if (value === '') usageError("host '' is empty: name an address (0.0.0.0 for every one)");
        host = value;
        continue;
      }
      port = parsePort(value);
      if (port === null) usageError(`port '${value}' is not a whole number from 1 to 65535`);
      portGiven = true;
    } else if (arg.startsWith('-')) {
      usageError(`unknown option ${arg}`);
    } else if (folder === undefined) {
      folder = arg;
    } else {
      usageError(`one folder only (${folder}, then ${arg})`);
    }
  }
  if (folder === undefined) usageError('no folder given');
  if (!fs.existsSync(path.join(folder, 'index.html'))) usageError(`${folder} holds no index.html`);
  let served;
  try {
    // The default port gives way to the next ones, then to any free one; a
    // port asked for does not.
    served = await serveFolder(folder, { port, host, freeIfTaken: !portGiven });
  } catch (error) {
    if (error.code === 'EACCES') usageError(`port ${port} needs root here (ports below 1024 are privileged)`);
    if (error.code === 'EADDRINUSE') usageError(`port ${port} on ${host} is taken`);
    // EINVAL: an address that needs a scope (fe80::1) or is no address at all.
    if (['EADDRNOTAVAIL', 'EINVAL', 'EAFNOSUPPORT', 'ENOTFOUND', 'EAI_AGAIN', 'EAI_FAIL', 'EAI_NONAME'].includes(error.code))
      usageError(`host ${host} is not an address of this machine`);
    console.error(`serve.mjs: cannot serve on ${host} port ${port}: ${error.message}`);
    process.exit(1);
  }
  const { server, url } = served;
  const taken = server.address().port !== port ? ` (port ${port} is taken)` : '';
  console.log(`serving ${path.resolve(folder)} at ${url}${taken}`);
  if (host === kDefaultHost) console.log('only this machine can reach it (--host ADDR serves beyond it)');
  else if (isEveryAddress(host))
    console.log(`every address of this machine: from another one, http://${os.hostname()}:${server.address().port}/`);
  console.log(`open ${url} in a browser; Ctrl+C stops the server`);
}

if (process.argv[1] && import.meta.url === pathToFileURL(path.resolve(process.argv[1])).href)
  await main(process.argv.slice(2));
