// Helpers of the browser test: the built page served on 127.0.0.1, headless Chromium driven over
// the DevTools protocol (puppeteer-core with the system's Chromium: nothing is downloaded), and
// the game's trace read from the console.
import {mkdirSync, readFileSync} from 'node:fs';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';
import {PNG} from 'pngjs';
import puppeteer from 'puppeteer-core';

import {serve} from '../../apps/web/serve.mjs';

export const ROOT = join(dirname(fileURLToPath(import.meta.url)), '../..');
export const SITE = process.env.GATECRASH_WEB_SITE || join(ROOT, 'build-web/site');
export const SHOTS = join(ROOT, 'build-web/screenshots');
// A phone: 390 x 844 points at three pixels a point, touch only.
export const PHONE = {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true};

export async function startServer() {
  const server = await serve(SITE, 0);
  return {server, url: `http://127.0.0.1:${server.address().port}/`};
}

export function stopServer(server) {
  server.closeAllConnections();
  return new Promise((resolve) => server.close(resolve));
}

export function launchBrowser(extraArgs = []) {
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--enable-unsafe-swiftshader', '--mute-audio', ...extraArgs],
  });
}

// A page of the game: every console line, the trace lines parsed, the page's failures.
// `prepare(page)` runs before the navigation (to plant scripts that run before the page's).
export async function openGame(context, url, prepare = null) {
  const page = await context.newPage();
  await page.setViewport(PHONE);
  if (prepare) await prepare(page);
  const game = {page, logs: [], trace: [], errors: []};
  page.on('console', (m) => {
    const text = m.text();
    game.logs.push(text);
    if (text.startsWith('{"t":')) game.trace.push(JSON.parse(text));
  });
  page.on('pageerror', (e) => game.errors.push(e.message));
  await page.goto(url);
  return game;
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls until `check` returns something truthy; fails with `what` after `ms`.
export async function waitFor(what, check, ms = 30000) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out after ${ms} ms waiting for ${what}`);
    await sleep(100);
  }
}

export const lastLine = (game) => game.trace[game.trace.length - 1];
export const playLines = (game) => game.trace.filter((l) => l.scene === '2.GamePlayScene' && l.car);

// The page as a phone shows it, saved under build-web/screenshots/ and decoded.
export async function screenshot(page, name) {
  mkdirSync(SHOTS, {recursive: true});
  const path = join(SHOTS, name);
  await page.screenshot({path});
  return {path, png: PNG.sync.read(readFileSync(path))};
}

// Distinct colours in a coarse sample of the picture: a blank or one-colour frame has one or two.
export function colourCount(png, step = 7) {
  const seen = new Set();
  for (let y = 0; y < png.height; y += step)
    for (let x = 0; x < png.width; x += step) {
      const i = (y * png.width + x) * 4;
      seen.add((png.data[i] >> 3) << 10 | (png.data[i + 1] >> 3) << 5 | png.data[i + 2] >> 3);
    }
  return seen.size;
}

// Makes the page's database answer its opening 2 s late, as a busy phone's profile may.
export function slowDatabase(page) {
  return page.evaluateOnNewDocument(() => {
    const open = IDBFactory.prototype.open;
    IDBFactory.prototype.open = function (...args) {
      const request = open.apply(this, args);
      let handler = null;
      Object.defineProperty(request, 'onsuccess', {set: (f) => { handler = f; }, get: () => handler});
      request.addEventListener('success', (e) => setTimeout(() => handler && handler.call(request, e), 2000));
      return request;
    };
  });
}

// Taps the game's audio output before the speakers: window.audioPeak is the loudest sample so far,
// window.audioPeakSince(ms) the loudest since that page time (performance.now()).
export function listenToAudio(page) {
  return page.evaluateOnNewDocument(() => {
    const connect = AudioNode.prototype.connect;
    window.audioPeak = 0;
    const recent = [];  // [page time, loudest sample of the window the analyser holds then]
    window.audioPeakSince = (ms) => recent.reduce((m, [at, peak]) => (at >= ms ? Math.max(m, peak) : m), 0);
    AudioNode.prototype.connect = function (target, ...rest) {
      if (this instanceof ScriptProcessorNode && target instanceof AudioDestinationNode) {
        const analyser = this.context.createAnalyser();
        const samples = new Float32Array(analyser.fftSize);
        setInterval(() => {
          analyser.getFloatTimeDomainData(samples);
          let peak = 0;
          for (const v of samples) peak = Math.max(peak, Math.abs(v));
          window.audioPeak = Math.max(window.audioPeak, peak);
          recent.push([performance.now(), peak]);
          if (recent.length > 1000) recent.shift();
        }, 20);
        connect.call(this, analyser);
      }
      return connect.call(this, target, ...rest);
    };
  });
}

// Counts the page's vibrations: window.vibrations holds the duration of each call.
export function countVibrations(page) {
  return page.evaluateOnNewDocument(() => {
    window.vibrations = [];
    Navigator.prototype.vibrate = function (pattern) {
      window.vibrations.push(pattern);
      return true;
    };
  });
}

// The page's saved settings and progress, as the game last flushed them to IndexedDB.
export async function storedRecord(page) {
  return page.evaluate(async () => {
    const db = await new Promise((resolve, reject) => {
      const open = indexedDB.open('gatecrash', 1);
      open.onsuccess = () => resolve(open.result);
      open.onerror = () => reject(open.error);
    });
    const text = await new Promise((resolve, reject) => {
      const request = db.transaction('store').objectStore('store').get('gatecrash/store.json');
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
    db.close();
    return text ? JSON.parse(text) : null;
  });
}

// The centre, in page points, of the widest band of `colour` (rgb) across the picture: a
// full-width button such as the pause menu's resume. Null when no row is at least a third that colour.
export function bandCentre(png, [r, g, b], scale = PHONE.deviceScaleFactor, near = 24) {
  const rows = [];
  let left = png.width, right = 0;
  for (let y = 0; y < png.height; ++y) {
    let n = 0, first = png.width, last = 0;
    for (let x = 0; x < png.width; ++x) {
      const i = (y * png.width + x) * 4;
      if (Math.abs(png.data[i] - r) < near && Math.abs(png.data[i + 1] - g) < near && Math.abs(png.data[i + 2] - b) < near) {
        ++n;
        first = Math.min(first, x);
        last = x;
      }
    }
    if (n <= png.width / 3) continue;
    rows.push(y);
    left = Math.min(left, first);
    right = Math.max(right, last);
  }
  if (rows.length === 0) return null;
  return {x: (left + right) / 2 / scale, y: (rows[0] + rows[rows.length - 1]) / 2 / scale, rows: rows.length};
}

// Makes the page believe it was started as an installed app (display mode "fullscreen").
export function asInstalledApp(page) {
  return page.evaluateOnNewDocument(() => {
    const matchMedia = window.matchMedia.bind(window);
    window.matchMedia = (query) =>
      (query.includes('display-mode') ? {matches: query.includes('fullscreen'), media: query} : matchMedia(query));
  });
}
