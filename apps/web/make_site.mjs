// Copies the page's files into the site folder and writes its service worker: the list of every
// file of the site and a version made from their contents (node make_site.mjs PAGE_DIR SITE_DIR).
import {createHash} from 'node:crypto';
import {copyFileSync, readdirSync, readFileSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';

const [pageDir, siteDir] = process.argv.slice(2);
for (const name of readdirSync(pageDir))
  if (name !== 'sw.js') copyFileSync(join(pageDir, name), join(siteDir, name));

const files = readdirSync(siteDir).filter((n) => n !== 'sw.js' && !n.startsWith('.')).sort();
const hash = createHash('sha256');
for (const name of files) hash.update(name).update(readFileSync(join(siteDir, name)));
const worker = readFileSync(join(pageDir, 'sw.js'), 'utf8')
  .replace('__VERSION__', hash.digest('hex').slice(0, 16))
  .replace('__FILES__', JSON.stringify(['./', ...files]));
writeFileSync(join(siteDir, 'sw.js'), worker);
