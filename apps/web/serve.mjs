// Serves the built site on 127.0.0.1 only (node serve.mjs SITE_DIR [PORT]); tests import serve().
// A service worker needs a secure origin, and 127.0.0.1 is one without certificates.
// Every file goes out in its precompressed form (X.br, else X.gz, written by make_site.mjs) when
// the browser takes it, with the original's type; a request for X.gz itself gets the bytes as
// they are. A file that cannot be read gets 404 or 500 and the server goes on.
import {open} from 'node:fs/promises';
import {createServer} from 'node:http';
import {extname, join, normalize, sep} from 'node:path';
import {fileURLToPath} from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm', '.pack': 'application/octet-stream', '.ogg': 'audio/ogg',
  '.webmanifest': 'application/manifest+json', '.png': 'image/png', '.json': 'application/json',
  '.gz': 'application/gzip', '.br': 'application/octet-stream',
};
const ENCODINGS = [['br', '.br'], ['gzip', '.gz']];

// The encodings a request's Accept-Encoding allows (q=0 refuses one).
function accepted(header) {
  const out = new Set();
  for (const part of String(header || '').split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
    if (name && !(q && Number(q.slice(2)) === 0)) out.add(name);
  }
  return out;
}

// Opens the first of `candidates` that is a regular file: {handle, size, encoding} or a status.
async function openFirst(candidates) {
  let status = 404;
  for (const {file, encoding} of candidates) {
    let handle;
    try {
      handle = await open(file, 'r');
      const st = await handle.stat();
      if (st.isFile()) return {handle, size: st.size, encoding};
      await handle.close();
    } catch (e) {
      if (handle) await handle.close().catch(() => {});
      if (!['ENOENT', 'ENOTDIR', 'EISDIR', 'ENAMETOOLONG'].includes(e.code)) status = 500;
    }
  }
  return {status};
}

// Resolves to the listening server; port 0 picks a free one (server.address().port).
export function serve(root, port = 8080) {
  const base = normalize(root);
  const server = createServer(async (request, response) => {
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    } catch {
      response.writeHead(400).end();
      return;
    }
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      response.writeHead(405).end();
      return;
    }
    if (path.endsWith('/')) path += 'index.html';
    const file = normalize(join(base, path));
    if (!file.startsWith(base + sep) || path.includes('\0')) {
      response.writeHead(404, {'Content-Type': 'text/plain'}).end('not found\n');
      return;
    }
    const plain = /\.(gz|br)$/.test(file);
    const allowed = accepted(request.headers['accept-encoding']);
    const candidates = [];
    if (!plain) for (const [name, suffix] of ENCODINGS) if (allowed.has(name)) candidates.push({file: file + suffix, encoding: name});
    candidates.push({file, encoding: null});
    const found = await openFirst(candidates);
    if (!found.handle) {
      response.writeHead(found.status, {'Content-Type': 'text/plain'}).end(found.status === 404 ? 'not found\n' : 'cannot read\n');
      return;
    }
    // The service worker keeps the offline copy; the browser's own cache must not hide an update.
    const headers = {'Content-Type': TYPES[extname(file)] || 'application/octet-stream', 'Content-Length': found.size,
                     'Cache-Control': 'no-cache'};
    if (!plain) headers['Vary'] = 'Accept-Encoding';
    if (found.encoding) headers['Content-Encoding'] = found.encoding;
    response.writeHead(200, headers);
    if (request.method === 'HEAD') {
      await found.handle.close();
      response.end();
      return;
    }
    const stream = found.handle.createReadStream();  // closes the file when done or destroyed
    stream.on('error', () => response.destroy());
    response.on('close', () => stream.destroy());
    stream.pipe(response);
  });
  // A client that drops its connection half way is no reason to stop.
  server.on('clientError', (_e, socket) => socket.destroy());
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [root, port] = [process.argv[2], Number(process.argv[3] || 8080)];
  serve(root, port).then(
    (server) => console.log(`Gatecrash is on http://127.0.0.1:${server.address().port}/ (Ctrl+C stops)`),
    (e) => { console.error(`serve: cannot listen on 127.0.0.1:${port}: ${e.message}`); process.exit(1); });
}
