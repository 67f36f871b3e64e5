// Serves one folder of static files on 127.0.0.1 and nothing else: the page
// folder of the web build. Any static web server does the same; this one
// needs only node, which the web build's compiler brings.
//   node serve.mjs FOLDER [PORT]    (PORT taken or 0: a free one)
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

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

function answer(folder, request, response) {
  const fail = (code, text) => {
    response.writeHead(code, { 'Content-Type': 'text/plain; charset=utf-8' });
    response.end(text + '\n');
  };
  if (request.method !== 'GET' && request.method !== 'HEAD') return fail(405, 'only GET and HEAD');
  let name;
  try {
    name = decodeURIComponent(new URL(request.url, 'http://host').pathname);
  } catch {
    return fail(400, 'bad path');
  }
  if (name.endsWith('/')) name += 'index.html';
  const file = path.join(folder, name);
  if (file !== folder && !file.startsWith(folder + path.sep)) return fail(403, 'outside the folder');
  fs.stat(file, (error, stats) => {
    if (error || !stats.isFile()) return fail(404, 'not found');
    response.writeHead(200, {
      'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
      'Content-Length': stats.size,
      'Cache-Control': 'no-cache',
      'X-Content-Type-Options': 'nosniff',
    });
    if (request.method === 'HEAD') return response.end();
    fs.createReadStream(file).pipe(response);
  });
}

function listen(server, port) {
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
    server.listen(port, '127.0.0.1');
  });
}

// Resolves to { server, url } once the folder is served.
export async function serveFolder(folder, port = 0) {
  const root = path.resolve(folder);
  const server = http.createServer((request, response) => answer(root, request, response));
  try {
    await listen(server, port);
  } catch (error) {
    if (error.code !== 'EADDRINUSE' || port === 0) throw error;
    await listen(server, 0);
  }
  return { server, url: `http://127.0.0.1:${server.address().port}/` };
}

if (process.argv[1] && import.meta.url === pathToFileURL(path.resolve(process.argv[1])).href) {
  const [folder, port] = process.argv.slice(2);
  if (!folder || !fs.existsSync(path.join(folder, 'index.html'))) {
    console.error('usage: node serve.mjs FOLDER [PORT]  (FOLDER holds index.html)');
    process.exit(2);
  }
  const { server, url } = await serveFolder(folder, Number(port || 0));
  const taken = port && Number(port) !== server.address().port ? ` (port ${port} is taken)` : '';
  console.log(`serving ${path.resolve(folder)} at ${url}${taken}`);
  console.log(`open ${url} in a browser; Ctrl+C stops the server`);
}
