// Serves the built page on 127.0.0.1 only (node serve.mjs SITE_DIR [PORT]); tests import serve().
// A service worker needs a secure origin, and 127.0.0.1 is one without certificates.
import {createReadStream, statSync} from 'node:fs';
import {createServer} from 'node:http';
import {extname, join, normalize, sep} from 'node:path';
import {fileURLToPath} from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream',
  '.webmanifest': 'application/manifest+json', '.png': 'image/png', '.json': 'application/json',
};

// Resolves to the listening server; port 0 picks a free one (server.address().port).
export function serve(root, port = 8080) {
  const server = createServer((request, response) => {
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    } catch {
      response.writeHead(400).end();
      return;
    }
    if (path.endsWith('/')) path += 'index.html';
    const file = normalize(join(root, path));
    let size = -1;
    if (file.startsWith(normalize(root) + sep)) {
      try {
        const st = statSync(file);
        if (st.isFile()) size = st.size;
      } catch {}
    }
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      response.writeHead(405).end();
    } else if (size < 0) {
      response.writeHead(404, {'Content-Type': 'text/plain'}).end('not found\n');
    } else {
      // The service worker keeps the offline copy; the browser's own cache must not hide an update.
      const headers = {'Content-Type': TYPES[extname(file)] || 'application/octet-stream',
                       'Content-Length': size, 'Cache-Control': 'no-cache'};
      if (request.method === 'HEAD') {
        response.writeHead(200, headers).end();
        return;
      }
      // A file that cannot be opened or read (gone, unreadable) fails this request only.
      const stream = createReadStream(file);
      stream.on('open', () => stream.pipe(response.writeHead(200, headers)));
      stream.on('error', (e) => {
        if (response.headersSent) response.destroy();
        else response.writeHead(e.code === 'ENOENT' ? 404 : 500, {'Content-Type': 'text/plain'}).end('cannot read\n');
      });
    }
  });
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
