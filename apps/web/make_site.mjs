// Writes the site folder, ready to upload to any static host as it is:
//   node make_site.mjs PAGE_DIR SITE_DIR CONTENT_DIR
// - the page's own files, with the site's description written into index.html and sw.js;
// - content.pack: every content file the game needs before its first frame, in one download;
// - content/...: road blocks and music, fetched one by one while the game runs (the current
//   level's and the next first, the rest when the player nears them);
// - beside every file, a gzip (.gz) and a brotli (.br) copy; the page itself downloads the .gz
//   copies, so its offline copy keeps the compressed forms;
// - .htaccess: the same negotiation for an Apache host (serve.mjs does it for the local server).
import {createHash} from 'node:crypto';
import {copyFileSync, mkdirSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync} from 'node:fs';
import {dirname, join, relative, sep} from 'node:path';
import {brotliCompressSync, constants, gzipSync} from 'node:zlib';

const [pageDir, siteDir, contentDir] = process.argv.slice(2);
if (!pageDir || !siteDir || !contentDir) {
  console.error('usage: node make_site.mjs PAGE_DIR SITE_DIR CONTENT_DIR');
  process.exit(2);
}

function walk(dir) {
  const out = [];
  for (const entry of readdirSync(dir, {withFileTypes: true})) {
    const full = join(dir, entry.name);
    if (entry.isDirectory()) out.push(...walk(full));
    else if (entry.isFile()) out.push(full);
  }
  return out;
}
const posix = (p) => p.split(sep).join('/');

// Authoring data the game never reads: the level tools' road maps.
const authoringOnly = (rel) => rel.startsWith('RoadMaps/');
// Fetched while the game runs, by resource path (the name without its extension): every level's
// road blocks (hand-made or generated; the start and end blocks of every route come in the pack)
// and the music.
const everyRoute = new Set(['Blocks/StartBlock.json', 'Blocks/EndBlock.json']);
const later = (rel) => (/^Blocks\/[^/]+\.json$/.test(rel) && !everyRoute.has(rel)) || /^Sounds\/Music\d*\.(ogg|wav)$/.test(rel);

// Leftovers of an earlier build (a file that is no longer content must not linger in the site).
for (const name of ['content', 'content.pack', 'gatecrash.data']) rmSync(join(siteDir, name), {recursive: true, force: true});
for (const name of readdirSync(siteDir)) if (/\.(gz|br)$/.test(name)) rmSync(join(siteDir, name));

const packed = [];
const laterFiles = {};  // resource path -> site file
for (const full of walk(contentDir).sort()) {
  const rel = posix(relative(contentDir, full));
  if (authoringOnly(rel) || rel.split('/').some((part) => part.startsWith('.'))) continue;
  if (later(rel)) {
    const file = 'content/' + rel;
    mkdirSync(dirname(join(siteDir, file)), {recursive: true});
    copyFileSync(full, join(siteDir, file));
    laterFiles[rel.replace(/\.[^.]+$/, '')] = file;
  } else {
    packed.push([rel, readFileSync(full)]);
  }
}
// The pack: a little-endian 32-bit length, that many bytes of JSON [[path, size], ...], then the
// files' bytes one after another (apps/web/content_pre.js unpacks it).
const index = Buffer.from(JSON.stringify(packed.map(([rel, bytes]) => [rel, bytes.length])));
const head = Buffer.alloc(4);
head.writeUInt32LE(index.length);
writeFileSync(join(siteDir, 'content.pack'), Buffer.concat([head, index, ...packed.map(([, bytes]) => bytes)]));

// The first level's blocks and the next level's come with the pack; the catalogue and the play
// scene's block list say which they are.
function firstLevelsBlocks() {
  try {
    const catalogue = JSON.parse(readFileSync(join(contentDir, 'Data/LevelData.json'), 'utf8')).levelInfo;
    const scene = JSON.parse(readFileSync(join(contentDir, 'Scenes/2.GamePlayScene.json'), 'utf8'));
    const find = (objects) => {
      for (const o of objects || []) {
        const c = (o.components || []).find((k) => k.type === 'GamePlayManager') || find(o.children);
        if (c) return c;
      }
      return null;
    };
    const director = find(Array.isArray(scene) ? scene : scene.objects);
    const out = [];
    for (const level of [1, 2]) {
      const info = catalogue.find((l) => l.level === level);
      for (const id of (info && info.roadMapId) || []) {
        const path = director._Block[id - 1];
        if (laterFiles[path] && !out.includes(path)) out.push(path);
      }
    }
    return out;
  } catch (e) {
    console.warn(`make_site: cannot tell the first level's blocks (${e.message}); the game asks for them`);
    return [];
  }
}
const firstBlocks = firstLevelsBlocks();

// The page's own files; index.html and sw.js are written below.
for (const name of readdirSync(pageDir))
  if (name !== 'sw.js' && name !== 'index.html') copyFileSync(join(pageDir, name), join(siteDir, name));

// Compressed copies of everything the page will download (the page and worker after them).
function compress(file) {
  const bytes = readFileSync(join(siteDir, file));
  const gz = gzipSync(bytes, {level: 9});
  writeFileSync(join(siteDir, file + '.gz'), gz);
  writeFileSync(join(siteDir, file + '.br'), brotliCompressSync(bytes, {params: {
    [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length}}));
  return gz.length;
}
const files = walk(siteDir).map((f) => posix(relative(siteDir, f))).filter((f) => !f.startsWith('.') && f !== 'sw.js' && f !== 'index.html').sort();
const sizes = {};
for (const file of files) sizes[file] = compress(file);

const hash = createHash('sha256');
for (const file of files) hash.update(file).update(readFileSync(join(siteDir, file)));
hash.update(readFileSync(join(pageDir, 'index.html'))).update(readFileSync(join(pageDir, 'sw.js')));
const version = hash.digest('hex').slice(0, 16);

const shell = ['index.html', 'manifest.webmanifest', ...files.filter((f) => f.endsWith('.png'))];
const site = {
  version,
  // Downloaded at once, in this order of need; the progress bar counts their compressed bytes.
  first: ['gatecrash.js', 'gatecrash.wasm', 'content.pack', ...firstBlocks.map((p) => laterFiles[p])],
  later: laterFiles,
  // Downloaded behind the game once the first files are in, one at a time.
  behind: Object.keys(laterFiles).filter((p) => p.startsWith('Sounds/')),
  sizes,
};
const page = readFileSync(join(pageDir, 'index.html'), 'utf8');
if (!page.includes('/*__SITE__*/null')) throw new Error('index.html has no /*__SITE__*/null to fill');
writeFileSync(join(siteDir, 'index.html'), page.replace('/*__SITE__*/null', JSON.stringify(site)));
const worker = readFileSync(join(pageDir, 'sw.js'), 'utf8')
  .replace('__VERSION__', version).replace('__SHELL__', JSON.stringify(shell));
writeFileSync(join(siteDir, 'sw.js'), worker);
sizes['index.html'] = compress('index.html');
sizes['sw.js'] = compress('sw.js');

writeFileSync(join(siteDir, '.htaccess'), `# Apache 2.4: every file is sent in its precompressed form (brotli, else gzip) when the browser
# takes it, with the original's type. The page's own downloads of the .gz files are sent as they are.
AddType application/wasm .wasm
AddType application/manifest+json .webmanifest
AddType audio/ogg .ogg
<IfModule mod_rewrite.c>
  RewriteEngine On
  RewriteCond %{HTTP:Accept-Encoding} br
  RewriteCond %{REQUEST_FILENAME}.br -f
  RewriteRule ^(.*)$ $1.br [L,E=gatecrash_br:1]
  RewriteCond %{HTTP:Accept-Encoding} gzip
  RewriteCond %{REQUEST_FILENAME} !\\.(gz|br)$
  RewriteCond %{REQUEST_FILENAME}.gz -f
  RewriteRule ^(.*)$ $1.gz [L,E=gatecrash_gz:1]
</IfModule>
<IfModule mod_headers.c>
  Header set Content-Encoding br env=REDIRECT_gatecrash_br
  Header set Content-Encoding gzip env=REDIRECT_gatecrash_gz
  Header append Vary Accept-Encoding
  Header set Cache-Control no-cache
</IfModule>
<FilesMatch "\\.(html|js|wasm|pack|json|ogg|png|webmanifest)\\.(gz|br)$">
  RemoveEncoding .gz .br
</FilesMatch>
<FilesMatch "\\.html\\.(gz|br)$">
  ForceType "text/html; charset=utf-8"
</FilesMatch>
<FilesMatch "\\.js\\.(gz|br)$">
  ForceType "text/javascript; charset=utf-8"
</FilesMatch>
<FilesMatch "\\.wasm\\.(gz|br)$">
  ForceType application/wasm
</FilesMatch>
`);
const kb = (n) => (n / 1024).toFixed(0) + ' kB';
const firstBytes = site.first.reduce((sum, f) => sum + sizes[f], 0);
console.log(`make_site: ${files.length + 2} files (${Object.keys(laterFiles).length} fetched while playing); ` +
            `the first download is ${kb(firstBytes)} gzip (${site.first.map((f) => `${f} ${kb(sizes[f])}`).join(', ')})`);
