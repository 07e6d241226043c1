// The offline copy: every file the page downloaded, kept as the .gz copy that came over the
// network, under one version of the site. The build writes the version and the page's shell
// (apps/web/make_site.mjs); the page puts the game's files in as it downloads them (index.html).
// A new version starts an empty copy and the old one is dropped.
const CACHE = 'gatecrash-__VERSION__';
const SHELL = __SHELL__;
const TYPES = {
  html: 'text/html; charset=utf-8', js: 'text/javascript; charset=utf-8', wasm: 'application/wasm',
  json: 'application/json', png: 'image/png', ogg: 'audio/ogg', webmanifest: 'application/manifest+json',
};

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE)
    .then((cache) => Promise.all(SHELL.map((file) => fetch(file + '.gz').then((response) => {
      if (!response.ok) throw new Error(file + '.gz: HTTP ' + response.status);
      return cache.put(file + '.gz', response);
    }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('gatecrash-') && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

// Cache first. A .gz file is answered as it is kept; any other file from its .gz copy, unpacked.
// The page's query (?seed=3) does not make another file.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  const scope = new URL(self.registration.scope);
  let file = url.pathname.slice(scope.pathname.length) || 'index.html';
  if (file.endsWith('/')) file += 'index.html';
  event.respondWith(caches.open(CACHE).then((cache) => {
    if (file.endsWith('.gz')) return cache.match(file).then((hit) => hit || fetch(request));
    return cache.match(file + '.gz').then((hit) => {
      if (!hit || typeof DecompressionStream !== 'function') return fetch(request);
      const type = TYPES[file.slice(file.lastIndexOf('.') + 1)] || 'application/octet-stream';
      const body = hit.headers.get('Content-Encoding') ? hit.body : hit.body.pipeThrough(new DecompressionStream('gzip'));
      return new Response(body, {headers: {'Content-Type': type}});
    });
  }));
});
