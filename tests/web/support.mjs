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

// Taps the game's audio output before the speakers: window.audioPeak is the loudest sample so far.
export function listenToAudio(page) {
  return page.evaluateOnNewDocument(() => {
    const connect = AudioNode.prototype.connect;
    window.audioPeak = 0;
    AudioNode.prototype.connect = function (target, ...rest) {
      if (this instanceof ScriptProcessorNode && target instanceof AudioDestinationNode) {
        const analyser = this.context.createAnalyser();
        const samples = new Float32Array(analyser.fftSize);
        setInterval(() => {
          analyser.getFloatTimeDomainData(samples);
          for (const v of samples) window.audioPeak = Math.max(window.audioPeak, Math.abs(v));
        }, 20);
        connect.call(this, analyser);
      }
      return connect.call(this, target, ...rest);
    };
  });
}
