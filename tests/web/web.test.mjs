// The browser build as a player meets it: served on 127.0.0.1, opened in headless Chromium in a
// phone-sized viewport, driven with touch, read through the game's trace on the console.
import assert from 'node:assert/strict';
import {readdirSync, readFileSync, statSync} from 'node:fs';
import http from 'node:http';
import {join} from 'node:path';
import {after, before, describe, test} from 'node:test';
import {brotliDecompressSync, gunzipSync} from 'node:zlib';
import {PNG} from 'pngjs';

import {asInstalledApp, bandCentre, colourCount, countVibrations, lastLine, launchBrowser, listenToAudio, openGame, PHONE, playLines,
        ROOT, screenshot, SITE, sleep, slowDatabase, startServer, stopServer, storedRecord, waitFor} from './support.mjs';

let server, url;
before(async () => {
  ({server, url} = await startServer());
});
after(async () => {
  if (server) await stopServer(server);
});

// A browser with a fresh profile per test: its own IndexedDB, service worker and caches.
async function withProfile(body, browserArgs = []) {
  const browser = await launchBrowser(browserArgs);
  try {
    return await body(browser.defaultBrowserContext());
  } finally {
    await browser.close();
  }
}

// Near-white pixels in the top `fraction` of a picture: the HUD's level text.
function whitePixels(png, fraction) {
  let n = 0;
  for (let i = 0; i < png.width * Math.floor(png.height * fraction) * 4; i += 4)
    n += png.data[i] > 230 && png.data[i + 1] > 230 && png.data[i + 2] > 230;
  return n;
}

// Shares of dark and of near-white pixels in a box given in fractions of the picture.
function darkAndWhite(png, [x0, y0, x1, y1]) {
  let dark = 0, white = 0, n = 0;
  for (let y = Math.floor(png.height * y0); y < png.height * y1; ++y)
    for (let x = Math.floor(png.width * x0); x < png.width * x1; ++x, ++n) {
      const [r, g, b] = png.data.subarray((y * png.width + x) * 4, (y * png.width + x) * 4 + 3);
      dark += r < 45 && g < 55 && b < 65;
      white += r > 220 && g > 220 && b > 220;
    }
  return {dark: dark / n, white: white / n};
}

const increasing = (values) => values.every((v, i) => i === 0 || v > values[i - 1]);

// The pause menu's resume button; the menu's rows sit in a column about the middle of the
// screen, with the vibration switch on the middle row.
const RESUME = [47, 164, 90];
const RESTART = [192, 57, 43];
// The lose screen's watch-ad button.
const WATCH_AD = [63, 111, 216];
const vibrationButton = (resume) => ({x: resume.x, y: PHONE.height / 2});

// Shows or hides the page as switching tabs or locking the phone does.
const setHidden = (page, hidden) => page.evaluate((h) => {
  Object.defineProperty(document, 'hidden', {configurable: true, get: () => h});
  Object.defineProperty(document, 'visibilityState', {configurable: true, get: () => (h ? 'hidden' : 'visible')});
  document.dispatchEvent(new Event('visibilitychange'));
}, hidden);
const audioState = (page) => page.evaluate(() => Module.SDL2 && Module.SDL2.audio && Module.SDL2.audioContext.state);
const pageNow = (page) => page.evaluate(() => performance.now());
const peakSince = (page, ms) => page.evaluate((t) => window.audioPeakSince(t), ms);

// Starts the car of a game opened without the bot with a tap, which also turns the sound on; with
// `holdAt` the finger stays down there and steers.
async function startDriving(game, holdAt = null) {
  await waitFor('touch allowed', () => game.trace.some((l) => l.allowContact), 30000);
  if (holdAt === null) {
    await game.page.touchscreen.tap(195, 600);
  } else {
    await game.page.touchscreen.touchStart(195, 600);
    await game.page.touchscreen.touchMove(holdAt, 600);
  }
  await waitFor('the car driving', () => lastLine(game).car && lastLine(game).car.z > 0, 5000);
}

describe('the page', () => {
  test('autoplay goes through the three scenes in order, the car drives on, the play scene is drawn', (t) =>
    withProfile(async (context) => {
      const game = await openGame(context, url + '?trace=1&autoplay=1&seed=3');
      const firstFrameMs = await waitFor('the first frame', () => game.page.evaluate(() => gatecrashPage.firstFrameMs));
      t.diagnostic(`first frame ${firstFrameMs} ms after navigation`);
      assert.equal(game.trace[0].scene, '0.StartScene', 'the splash comes first');
      // At one second of game time the splash panel is fully shown: its gold band across the middle.
      await waitFor('one second of game time', () => game.trace.length >= 2, 10000);
      const splash = (await screenshot(game.page, 'splash.png')).png;
      const i = (Math.floor(splash.height / 2) * splash.width + Math.floor(splash.width * 0.02)) * 4;  // left of the title
      const [r, g, b] = splash.data.subarray(i, i + 3);
      assert.ok(r > 150 && g > 110 && b < 100, `the splash panel shows: rgb ${r} ${g} ${b} in the middle`);

      await waitFor('six seconds of play', () => playLines(game).filter((l) => l.allowContact).length >= 6, 40000);
      const scenes = game.trace.map((l) => l.scene).filter((s, i, all) => i === 0 || s !== all[i - 1]);
      assert.deepEqual(scenes, ['0.StartScene', '1.LoadingScene', '2.GamePlayScene']);
      assert.ok(playLines(game).some((l) => l.ads && l.ads.initialized), 'the ads service runs in the play scene');
      const z = playLines(game).filter((l) => l.allowContact).slice(-5).map((l) => l.car.z);
      assert.ok(increasing(z), `the car's z grows: ${z}`);

      const {png} = await screenshot(game.page, 'play.png');
      assert.equal(png.width, 390 * 3, 'the canvas is drawn at the device pixel ratio');
      const layout = await game.page.evaluate(() => {
        const canvas = document.getElementById('canvas');
        const menu = new MouseEvent('contextmenu', {bubbles: true, cancelable: true});
        canvas.dispatchEvent(menu);
        return {canvas: [canvas.width, canvas.height], scrolls: document.documentElement.scrollHeight > innerHeight,
                select: getComputedStyle(document.body).userSelect, touch: getComputedStyle(canvas).touchAction,
                menu: menu.defaultPrevented};
      });
      assert.deepEqual(layout, {canvas: [390 * 3, 844 * 3], scrolls: false, select: 'none', touch: 'none', menu: true},
                       'the game fills the phone at its pixel ratio; no scrolling, selection, zoom or long-press menu');
      assert.ok(colourCount(png) > 50, 'the play scene is not blank');
      // The pause button in the top right corner: a dark square with two white bars.
      const button = darkAndWhite(png, [0.88, 0.015, 0.96, 0.055]);
      assert.ok(button.dark > 0.4 && button.white > 0.05, `the pause button is drawn: ${JSON.stringify(button)}`);
      assert.deepEqual(game.errors, []);
    }));

  test('touch starts the car, steers it both ways, and unlocks audio', () =>
    withProfile(async (context) => {
      const game = await openGame(context, url + '?trace=1&seed=3', listenToAudio);
      const {page} = game;
      await waitFor('touch allowed', () => game.trace.some((l) => l.allowContact), 30000);
      const audioBefore = await page.evaluate(() => !!(Module.SDL2 && Module.SDL2.audio));
      assert.equal(audioBefore, false, 'silent until the first touch');
      const lines = game.trace.length;
      await sleep(1500);
      assert.equal(lastLine(game).car.z, 0, 'the car waits for the first touch');
      assert.ok(game.trace.length > lines, 'while game time runs');

      await page.touchscreen.touchStart(195, 600);
      await page.touchscreen.touchMove(330, 600);
      await waitFor('the car on the right', () => lastLine(game).car.x > 5, 5000);
      await page.touchscreen.touchMove(60, 600);
      await waitFor('the car on the left', () => lastLine(game).car.x < -5, 5000);
      await page.touchscreen.touchEnd();
      assert.ok(lastLine(game).car.z > 20, 'the car drove off');

      const audio = await waitFor('the audio output', () => page.evaluate(() =>
        Module.SDL2 && Module.SDL2.audio && Module.SDL2.audioContext.state === 'running'), 5000);
      assert.ok(audio);
      await waitFor('sound', () => page.evaluate(() => window.audioPeak > 0.01), 5000);
      assert.deepEqual(game.errors, []);
    }));

  test('bad page parameters are refused on the page and in the console, and the game still starts', () =>
    withProfile(async (context) => {
      const game = await openGame(context, url + '?seed=abc&level=0&trace=1&autoplay=maybe');
      await waitFor('the first frame', () => game.page.evaluate(() => gatecrashPage.firstFrameMs));
      const shown = await game.page.$eval('#message', (m) => (m.hidden ? '' : m.textContent));
      for (const fragment of ['seed needs a whole number, not "abc"', 'level needs a whole number',
                              'autoplay needs 1 or 0, not "maybe"']) {
        assert.ok(shown.includes(fragment), `on the page: ${fragment} (shown: ${shown})`);
        assert.ok(game.logs.some((l) => l.includes(fragment)), `in the console: ${fragment}`);
      }
      await waitFor('a second of game time', () => game.trace.length >= 2, 10000);
      assert.equal(game.trace[0].scene, '0.StartScene', 'the good parameter (trace) still counts');
      assert.deepEqual(game.errors, []);
    }));

  test('a browser without WebGL 2 gets a message in place of the game', () =>
    withProfile(async (context) => {
      const game = await openGame(context, url + '?trace=1');
      await waitFor('the message', () => game.page.$eval('#message', (m) => !m.hidden), 10000);
      await sleep(200);
      const page = await game.page.evaluate(() => ({
        message: document.getElementById('message').textContent,
        loading: document.getElementById('loading').hidden,
      }));
      assert.deepEqual(page, {message: 'WebGL 2 is not available in this browser', loading: true});
      assert.deepEqual(game.errors, []);
    }, ['--disable-3d-apis']));
});

describe('the pause menu', () => {
  test('Escape, the back gesture or a hidden tab opens the pause menu: time and sound stop; a tap on resume goes on', () =>
    withProfile(async (context) => {
      // As an installed app, where the phone's back gesture walks the page's history.
      const game = await openGame(context, url + '?trace=1&seed=5', (p) => Promise.all([listenToAudio(p), asInstalledApp(p)]));
      const {page} = game;
      await startDriving(game);
      await waitFor('sound', () => page.evaluate(() => window.audioPeak > 0.01), 5000);
      assert.equal(bandCentre((await screenshot(page, 'before-pause.png')).png, RESUME), null, 'no menu while driving');

      const ways = [
        ['Escape', () => page.keyboard.press('Escape')],
        ['the back gesture', () => page.evaluate(() => history.back())],
        ['a hidden tab', async () => {
          await setHidden(page, true);
          await sleep(1000);
          assert.equal(await audioState(page), 'suspended', 'the audio sleeps while hidden');
          await setHidden(page, false);  // back on the page, the menu waits for the player
        }],
        // A real hidden tab gets no animation frames: the game sees it hidden and back at once.
        ['a tab away between two frames', () => page.evaluate(() => {
          for (const h of [true, false]) {
            Object.defineProperty(document, 'hidden', {configurable: true, get: () => h});
            document.dispatchEvent(new Event('visibilitychange'));
          }
        })],
      ];
      for (const [way, pause] of ways) {
        await pause();
        await sleep(400);  // a line of the last second may still be on its way; the sound fades out
        const heldAt = game.trace.length;
        const quietFrom = await pageNow(page);
        await sleep(2000);
        assert.equal(game.trace.length, heldAt, `${way}: no game second passes under the menu`);
        const peak = await peakSince(page, quietFrom);
        assert.ok(peak < 1e-4, `${way}: no sound under the menu (peak ${peak})`);
        const resume = bandCentre((await screenshot(page, 'pause-menu.png')).png, RESUME);
        assert.ok(resume, `${way}: the menu shows its resume button`);
        await page.touchscreen.tap(resume.x, resume.y);
        const tappedAt = await pageNow(page);
        await waitFor(`${way}: game time again`, () => game.trace.length >= heldAt + 2, 5000);
        await waitFor(`${way}: sound again`, async () => (await peakSince(page, tappedAt)) > 0.01, 5000);
      }
      assert.equal(await audioState(page), 'running');
      assert.deepEqual(game.errors, []);
    }));

  test('M mutes every sound, and the game is still muted after a reload', () =>
    withProfile(async (context) => {
      const game = await openGame(context, url + '?trace=1&seed=3', listenToAudio);
      const {page} = game;
      await startDriving(game);
      await waitFor('sound', () => page.evaluate(() => window.audioPeak > 0.01), 5000);
      await page.keyboard.press('KeyM');
      await sleep(300);
      const quietFrom = await pageNow(page);
      const lines = game.trace.length;
      await sleep(1500);
      assert.ok(game.trace.length > lines, 'the game goes on');
      assert.ok((await peakSince(page, quietFrom)) < 1e-4, 'muted');
      const stored = await storedRecord(page);
      assert.equal(stored['Settings.Muted'], 1, 'kept in the store');
      assert.deepEqual([stored['Settings.Music'], stored['Settings.Effects']], [undefined, undefined],
                       'over the switches, which keep their states');

      game.trace.length = 0;
      await page.reload();
      await startDriving(game);
      await waitFor('the audio output', async () => (await audioState(page)) === 'running', 5000);
      await waitFor('two seconds of driving', () => playLines(game).filter((l) => l.car.z > 0).length >= 2, 10000);
      assert.ok((await page.evaluate(() => window.audioPeak)) < 1e-4, 'still muted after the reload');
      await page.keyboard.press('KeyM');
      await waitFor('sound once M unmutes', () => page.evaluate(() => window.audioPeak > 0.01), 5000);
      assert.deepEqual(game.errors, []);
    }));

  test('hits vibrate the phone, and nothing does once vibration is switched off in the menu', () =>
    withProfile(async (context) => {
      // On level 4 a car held on the right lane runs into a block.
      const game = await openGame(context, url + '?trace=1&seed=3&level=4', countVibrations);
      const {page} = game;
      await startDriving(game, 300);
      await waitFor('a vibration', () => page.evaluate(() => window.vibrations.length > 0), 30000);
      await page.touchscreen.touchEnd();
      const firstAt = lastLine(game).t;
      const durations = await page.evaluate(() => window.vibrations);
      assert.ok(durations.every((ms) => Number.isInteger(ms) && ms > 0 && ms <= 1000), `durations ${durations}`);

      await page.keyboard.press('Escape');
      await sleep(300);
      const resume = bandCentre((await screenshot(page, 'pause-menu-vibration.png')).png, RESUME);
      assert.ok(resume, 'the menu is open');
      const off = vibrationButton(resume);
      await page.touchscreen.tap(off.x, off.y);
      await waitFor('vibration off in the store', async () => (await storedRecord(page))['Settings.Vibration'] === 0, 3000);

      // The same drive again after a reload: the setting is remembered and nothing vibrates.
      game.trace.length = 0;
      await page.reload();
      await startDriving(game, 300);
      await waitFor('the drive past the first hit', () => playLines(game).some((l) => l.t >= firstAt + 3), 30000);
      assert.deepEqual(await page.evaluate(() => window.vibrations), []);
      assert.deepEqual(game.errors, []);
    }));
});

describe('a finger held while a screen appears', () => {
  test('lifted over watch-ad after a loss it opens no ad; lifted over the pause menu the run goes on', () =>
    withProfile(async (context) => {
      // On level 5 a car held in the middle of the road is wrecked within seconds.
      const game = await openGame(context, url + '?trace=1&seed=3&level=5');
      const {page} = game;
      await startDriving(game, 195);
      await waitFor('the wreck', () => lastLine(game).car && lastLine(game).car.dead, 40000);
      await sleep(800);  // the lose screen has faded in under the finger
      const watchAd = bandCentre((await screenshot(page, 'lose-under-finger.png')).png, WATCH_AD);
      assert.ok(watchAd, 'the lose screen shows its watch-ad button');
      await page.touchscreen.touchMove(watchAd.x, watchAd.y);
      await page.touchscreen.touchEnd();
      const lines = game.trace.length;
      await waitFor('two more lines', () => game.trace.length >= lines + 2, 5000);
      assert.equal(lastLine(game).ads.showing, 'none', 'the lifted finger opened no ad');
      await page.touchscreen.tap(watchAd.x, watchAd.y);
      await waitFor('the ad for a tap of its own', () => lastLine(game).ads.showing === 'rewarded', 5000);

      game.trace.length = 0;
      await page.goto(url + '?trace=1&seed=3&level=1');
      await startDriving(game, 195);
      await page.keyboard.press('Escape');
      await sleep(300);
      const restart = bandCentre((await screenshot(page, 'pause-under-finger.png')).png, RESTART);
      assert.ok(restart, 'the menu shows its restart button');
      await page.touchscreen.touchMove(restart.x, restart.y);
      await page.touchscreen.touchEnd();
      await sleep(1000);
      const heldAt = game.trace.length;
      const z = lastLine(game).car.z;
      const resume = bandCentre((await screenshot(page, 'pause-after-lift.png')).png, RESUME);
      assert.ok(resume, 'the menu is still open');
      await page.touchscreen.tap(resume.x, resume.y);
      await waitFor('game time again', () => game.trace.length >= heldAt + 2, 5000);
      const after = lastLine(game);
      assert.ok(after.car.z > z, `the same run goes on: z ${z} then ${after.car.z}`);
      assert.equal(after.showLevel, 1);
      assert.deepEqual(game.errors, []);
    }));
});

describe('the page goes on', () => {
  test('a lost WebGL context comes back and the game goes on', () =>
    withProfile(async (context) => {
      const game = await openGame(context, url + '?trace=1&autoplay=1&seed=5');
      const {page} = game;
      await waitFor('the play scene', () => playLines(game).some((l) => l.allowContact), 30000);
      await waitFor('two seconds of play', () => playLines(game).filter((l) => l.allowContact).length >= 2, 10000);

      await page.evaluate(() => {
        window.loseContext = document.getElementById('canvas').getContext('webgl2').getExtension('WEBGL_lose_context');
        window.loseContext.loseContext();
      });
      await waitFor('the loss noticed', () => game.logs.some((l) => l.includes('context was lost')), 5000);
      const lostAt = game.trace.length;
      await sleep(1500);
      assert.ok(game.trace.length <= lostAt + 1, 'the game holds while nothing can be drawn');
      await page.evaluate(() => window.loseContext.restoreContext());
      await waitFor('the renderer rebuilt', () => game.logs.some((l) => l.includes('renderer rebuilt')), 5000);
      await waitFor('game time again', () => game.trace.length >= lostAt + 3, 8000);
      const z = playLines(game).slice(-3).map((l) => l.car.z);
      await sleep(500);
      const {png} = await screenshot(page, 'after-context-loss.png');
      assert.ok(colourCount(png) > 50, 'the scene is drawn again');
      assert.ok(whitePixels(png, 0.06) > 1000, 'with the HUD text');
      assert.deepEqual(game.logs.filter((l) => l.includes('renderer:')), [], 'every file and the font found again');
      assert.ok(z[2] !== z[0], `the game goes on: z ${z}`);
      assert.deepEqual(game.errors, []);
    }));
});

describe('saved progress', () => {
  test('the saved level survives a reload right after the game writes it, and a closed tab', () =>
    withProfile(async (context) => {
      let game = await openGame(context, url + '?trace=1&autoplay=1&seed=3&level=2');
      await waitFor('level 2', () => playLines(game).some((l) => l.showLevel === 2), 30000);
      // The bot wins the level; the page loads again (without ?level, which would set it anew)
      // the moment the trace shows the new counter.
      await waitFor('level 3', () => playLines(game).some((l) => l.showLevel === 3), 90000);
      game.trace.length = 0;
      await game.page.goto(url + '?trace=1');
      await waitFor('the play scene after the reload', () => playLines(game).length > 0, 30000);
      assert.equal(playLines(game)[0].showLevel, 3);

      await game.page.close();
      game = await openGame(context, url + '?trace=1', slowDatabase);
      await waitFor('the play scene in a new tab', () => playLines(game).length > 0, 30000);
      assert.equal(playLines(game)[0].showLevel, 3, 'a slow database delays the start, never the progress');
    }));

  // The same rules as the file store: whatever the record holds (bad text, no text at all, far
  // too much), it is kept aside whole, the game says so and starts from level 1.
  test('a corrupt saved record of any kind is logged and kept aside, and the game starts from level 1', () =>
    withProfile(async (context) => {
      const game = await openGame(context, url + '?trace=1');
      await waitFor('the first frame', () => game.page.evaluate(() => gatecrashPage.firstFrameMs));
      const records = [
        ['bad text', '{"ShowLevel": "seven"}', '"ShowLevel" is not a whole number'],
        ['a number', 5, 'the record is not text'],
        ['an object', {ShowLevel: 7}, 'the record is not text'],
        ['null', null, 'the record is not text'],
        ['70 KB of text', '{"ShowLevel": 7, "pad": "' + 'x'.repeat(70000) + '"}', 'far more than a store holds'],
      ];
      for (let i = 0; i < records.length; ++i) {
        const [name, record, reason] = records[i];
        // The page's own database, written as a damaged profile would leave it, from a document of
        // the site where no game runs (a running game could save over it before the reload).
        await game.page.goto(url + 'manifest.webmanifest');
        await game.page.evaluate(async (record) => {
          const db = await new Promise((resolve, reject) => {
            const open = indexedDB.open('gatecrash', 1);
            open.onsuccess = () => resolve(open.result);
            open.onerror = () => reject(open.error);
          });
          await new Promise((resolve, reject) => {
            const tx = db.transaction('store', 'readwrite');
            tx.objectStore('store').put(record, 'gatecrash/store.json');
            tx.oncomplete = resolve;
            tx.onerror = () => reject(tx.error);
          });
          db.close();
        }, record);
        game.trace.length = 0;
        game.logs.length = 0;
        await game.page.goto(url + '?trace=1');
        await waitFor('the play scene', () => playLines(game).length > 0, 30000);
        assert.equal(playLines(game)[0].showLevel, 1, name);
        assert.ok(game.logs.some((l) => l.includes('gatecrash/store.json is corrupt') && l.includes(reason)),
          `${name} logged: ${game.logs.join('\n')}`);
        const kept = await game.page.evaluate(async (key) => {
          const db = await new Promise((resolve) => {
            indexedDB.open('gatecrash', 1).onsuccess = (e) => resolve(e.target.result);
          });
          const value = await new Promise((resolve) => {
            const request = db.transaction('store').objectStore('store').get(key);
            request.onsuccess = () => resolve(request.result);
          });
          db.close();
          return value;
        }, 'gatecrash/store.json.corrupt-' + (i + 1));
        assert.deepEqual(kept, record, `${name} kept aside whole`);
      }
    }));
});

describe('the server', () => {
  test('serves the site and nothing outside it', async () => {
    const status = (path) => new Promise((resolve, reject) => {
      http.get({host: '127.0.0.1', port: server.address().port, path}, (r) => { r.resume(); resolve(r.statusCode); })
        .on('error', reject);
    });
    assert.equal(await status('/?trace=1'), 200);
    assert.equal(await status('/gatecrash.wasm'), 200);
    for (const path of ['/../README.md', '/%2e%2e/%2e%2e/README.md', '/..%2f..%2fREADME.md', '/missing.js', '/%E0%A4%A',
                        '/content', '/content/Blocks/', '/content/Blocks/RoadMap1.json.gz/x'])
      assert.ok([400, 404].includes(await status(path)), `${path} is refused`);
    assert.equal(await status('/content/Blocks/RoadMap1.json'), 200, 'and the server goes on');
  });
});

// Every file of the site under SITE, by its path in the site (no compressed copies, no dot files).
function siteFiles(dir = SITE, prefix = '') {
  return readdirSync(dir, {withFileTypes: true}).flatMap((e) => {
    if (e.name.startsWith('.')) return [];
    if (e.isDirectory()) return siteFiles(join(dir, e.name), prefix + e.name + '/');
    return /\.(gz|br)$/.test(e.name) ? [] : [prefix + e.name];
  });
}

function get(path, acceptEncoding) {
  return new Promise((resolve, reject) => {
    http.get({host: '127.0.0.1', port: server.address().port, path, headers: {'Accept-Encoding': acceptEncoding}}, (r) => {
      const chunks = [];
      r.on('data', (c) => chunks.push(c));
      r.on('end', () => resolve({status: r.statusCode, headers: r.headers, body: Buffer.concat(chunks)}));
    }).on('error', reject);
  });
}

describe('compressed downloads', () => {
  test('every file of the site is sent compressed, with its own type, and unpacks to the file', async () => {
    const files = siteFiles();
    assert.ok(files.includes('gatecrash.wasm') && files.includes('content.pack') && files.some((f) => f.startsWith('content/Blocks/')));
    for (const file of files) {
      const original = readFileSync(join(SITE, file));
      for (const [accept, encoding, unpack] of [['gzip, deflate, br', 'br', brotliDecompressSync], ['gzip', 'gzip', gunzipSync]]) {
        const r = await get('/' + file, accept);
        assert.equal(r.status, 200, file);
        assert.equal(r.headers['content-encoding'], encoding, `${file} for "${accept}"`);
        assert.ok(r.body.length < original.length || original.length < 1024, `${file}: ${r.body.length} of ${original.length} bytes`);
        assert.ok(unpack(r.body).equals(original), `${file} unpacks to the file`);
        assert.equal(r.headers['vary'], 'Accept-Encoding');
      }
      const plain = await get('/' + file, 'identity');
      assert.equal(plain.headers['content-encoding'], undefined, `${file} as it is for a client without encodings`);
      // The page's own downloads: the .gz copy, sent as it is.
      const gz = await get('/' + file + '.gz', 'gzip, br');
      assert.equal(gz.headers['content-encoding'], undefined, `${file}.gz is sent as it is`);
      assert.ok(gunzipSync(gz.body).equals(original), `${file}.gz`);
    }
    const types = {'index.html': /^text\/html/, 'gatecrash.js': /^text\/javascript/, 'gatecrash.wasm': /^application\/wasm$/};
    for (const [file, type] of Object.entries(types)) assert.match((await get('/' + file, 'br')).headers['content-type'], type, file);
  });

  test('on a slow connection the progress bar fills from the first bytes, then the first frame replaces it', () =>
    withProfile(async (context) => {
      const page = await context.newPage();
      await page.setViewport(PHONE);
      const cdp = await page.createCDPSession();
      await cdp.send('Network.enable');
      await cdp.send('Network.emulateNetworkConditions', {offline: false, latency: 40, downloadThroughput: 500e3, uploadThroughput: 500e3});
      await page.goto(url, {waitUntil: 'domcontentloaded'});
      const seen = [];
      let first = null;
      for (let i = 0; i < 400 && !first; ++i) {
        const state = await page.evaluate(() => ({
          percent: Number(document.getElementById('progress')?.getAttribute('aria-valuenow') ?? -1),
          got: window.gatecrashPage ? gatecrashPage.progress.got : 0,
          total: window.gatecrashPage ? gatecrashPage.progress.total : 0,
          frame: window.gatecrashPage ? gatecrashPage.firstFrameMs : null,
          hidden: document.getElementById('loading')?.hidden}));
        if (state.frame) first = state;
        else if (state.percent >= 0) seen.push(state.percent);
        await sleep(50);
      }
      assert.ok(first, 'the first frame came');
      assert.ok(first.hidden, 'the bar goes once the game shows');
      assert.equal(first.got, first.total, 'every byte of the first download counted');
      assert.ok(first.total > 500e3, `the bar counts the compressed bytes: ${first.total}`);
      const between = [...new Set(seen.filter((p) => p > 0 && p < 100))];
      assert.ok(between.length >= 3, `the bar moved through several steps: ${[...new Set(seen)]}`);
      assert.ok(seen.every((p, i) => i === 0 || p >= seen[i - 1]), 'and never went back');
    }));

  test('a level far ahead downloads only its own road and the next level\'s, and waits for them', () =>
    withProfile(async (context) => {
      const asked = [];
      const game = await openGame(context, url + '?trace=1&autoplay=1&seed=2&level=5', async (page) => {
        page.on('request', (r) => asked.push(new URL(r.url()).pathname));
      });
      await waitFor('level 5 playing', () => playLines(game).filter((l) => l.allowContact).length >= 2, 60000);
      const site = await game.page.evaluate(() => site);
      const catalogue = JSON.parse(readFileSync(join(ROOT, 'content/Data/LevelData.json'), 'utf8')).levelInfo;
      const scene = JSON.parse(readFileSync(join(ROOT, 'content/Scenes/2.GamePlayScene.json'), 'utf8'));
      const blocks = scene.objects.find((o) => o.name === 'GamePlayManager').components[0]._Block;
      const wanted = new Set([1, 2, 5, 6].flatMap((lv) => catalogue.find((l) => l.level === lv).roadMapId).map((id) => blocks[id - 1]));
      const roads = asked.filter((p) => p.startsWith('/content/Blocks/')).map((p) => p.replace(/^\/content\/|\.json\.gz$/g, ''));
      for (const path of roads) assert.ok(wanted.has(path), `${path} is a block of levels 1, 2, 5 or 6`);
      for (const id of catalogue.find((l) => l.level === 5).roadMapId) assert.ok(roads.includes(blocks[id - 1]), `level 5's ${blocks[id - 1]} came`);
      assert.ok(Object.keys(site.later).length > roads.length + 5, 'most levels\' roads stay on the server');
      assert.deepEqual(game.errors, []);
    }));
});

describe('installable and offline', () => {
  test('the manifest describes a portrait full-screen app with its icons', async () => {
    const manifest = JSON.parse(readFileSync(join(SITE, 'manifest.webmanifest'), 'utf8'));
    assert.equal(manifest.name, 'Gatecrash');
    assert.equal(manifest.display, 'fullscreen');
    assert.equal(manifest.orientation, 'portrait');
    for (const size of [192, 512]) {
      const icon = manifest.icons.find((i) => i.sizes === `${size}x${size}`);
      assert.ok(icon, `an icon of ${size}`);
      const png = PNG.sync.read(readFileSync(join(SITE, icon.src)));
      assert.deepEqual([png.width, png.height], [size, size]);
    }
  });

  test('the second visit starts with the server gone, and the download stays small', (t) =>
    withProfile(async (context) => {
      const own = await startServer();  // this test stops its own server
      let game = await openGame(context, own.url + '?trace=1');
      await game.page.evaluate(() => navigator.serviceWorker.ready);
      await waitFor('the music behind the game', () => game.page.evaluate(() => gatecrashPage.behindDone), 30000);
      await waitFor('the shell cached', () => game.page.evaluate(async () => {
        const names = await caches.keys();
        if (names.length !== 1) return false;
        return (await (await caches.open(names[0])).match('index.html.gz')) !== undefined;
      }), 20000);
      await game.page.close();
      await stopServer(own.server);

      game = await openGame(context, own.url + '?trace=1&seed=1');
      const ms = await waitFor('the first frame offline', () => game.page.evaluate(() => gatecrashPage.firstFrameMs), 20000);
      t.diagnostic(`offline first frame ${ms} ms after navigation`);
      await waitFor('game time offline', () => game.trace.length >= 2, 10000);

      const site = await game.page.evaluate(() => site);
      const cached = await game.page.evaluate(async () => {
        const cache = await caches.open((await caches.keys())[0]);
        return (await cache.keys()).map((r) => new URL(r.url).pathname.slice(1));
      });
      const needed = [...site.first, ...site.behind.map((p) => site.later[p]), 'index.html', 'manifest.webmanifest', 'icon-192.png'];
      for (const f of needed) assert.ok(cached.includes(f + '.gz'), `${f} is in the offline copy in its compressed form`);
      assert.deepEqual(cached.filter((f) => !f.endsWith('.gz')), [], 'the offline copy holds only compressed forms');
      const packed = cached.reduce((n, f) => n + statSync(join(SITE, f)).size, 0);
      t.diagnostic(`offline copy ${(packed / 1e6).toFixed(2)} MB compressed`);
      assert.ok(packed < 2.5e6, 'under 2.5 MB to download');
    }));
});
