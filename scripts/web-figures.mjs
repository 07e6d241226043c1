// Load figures of the browser build on a slow phone connection, measured in the browser test's
// headless Chromium: 1.6 Mbit/s each way, 150 ms round trips, the CPU slowed 4x.
//   node scripts/web-figures.mjs [SITE_DIR] [--runs N]      (after ./scripts/web --build-only)
// For each run: a first visit with a fresh profile, then a second visit with the same profile
// (the offline copy in place). Bytes are counted on the server's sockets, headers included.
// A benchmark, not a test: it prints figures and fails only when the page does not start.
import {serve} from '../apps/web/serve.mjs';
import {launchBrowser, PHONE, SITE, sleep, waitFor} from '../tests/web/support.mjs';

const args = process.argv.slice(2);
const runsAt = args.indexOf('--runs');
const runs = runsAt >= 0 ? Number(args.splice(runsAt, 2)[1]) : 1;
const site = args[0] || SITE;
const NETWORK = {offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 1.6e6 / 8};
const CPU_SLOWDOWN = 4;

// The server, counting what it sends.
async function countingServer() {
  const server = await serve(site, 0);
  const sockets = new Set();
  let closedBytes = 0;
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => {
      closedBytes += socket.bytesWritten;
      sockets.delete(socket);
    });
  });
  const sent = () => closedBytes + [...sockets].reduce((n, s) => n + s.bytesWritten, 0);
  return {server, sent, url: `http://127.0.0.1:${server.address().port}/`};
}

async function visit(browser, url, sent, firstVisit) {
  const page = await browser.newPage();
  await page.setViewport(PHONE);
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', NETWORK);
  await cdp.send('Emulation.setCPUThrottlingRate', {rate: CPU_SLOWDOWN});
  const before = sent();
  await page.goto(url + '?seed=1', {waitUntil: 'domcontentloaded'});
  const frame = await waitFor('the first frame', () => page.evaluate(() => gatecrashPage.firstFrameMs), 120000);
  const result = {firstFrameMs: frame};
  if (firstVisit) {
    // The game says when level 1 first takes a touch; the tap then starts the car.
    result.touchAllowedMs = await waitFor('level 1 taking touches', () => page.evaluate(() => gatecrashPage.touchAllowedMs), 120000);
    await page.touchscreen.tap(PHONE.width / 2, PHONE.height * 0.7);
    result.tapMs = await page.evaluate(() => Math.round(performance.now()));
    // Everything that comes behind the game (the music) before the bytes are counted.
    await waitFor('the downloads behind the game', () => page.evaluate(() => gatecrashPage.behindDone), 120000);
    await page.evaluate(() => navigator.serviceWorker.ready);
    await sleep(2000);
  } else {
    await sleep(1000);
  }
  result.bytes = sent() - before;
  result.marks = await page.evaluate(() => gatecrashPage.marks);
  await page.close();
  return result;
}

const mb = (n) => (n / 1e6).toFixed(2) + ' MB';
const s = (ms) => (ms / 1000).toFixed(2) + ' s';
const {server, sent, url} = await countingServer();
try {
  for (let run = 1; run <= runs; ++run) {
    const browser = await launchBrowser();  // a fresh profile, kept for both visits
    try {
      const first = await visit(browser, url, sent, true);
      const second = await visit(browser, url, sent, false);
      console.log(`run ${run}: first visit ${mb(first.bytes)} sent, first frame ${s(first.firstFrameMs)}, ` +
                  `level 1 takes touches ${s(first.touchAllowedMs)} (tapped at ${s(first.tapMs)}); ` +
                  `second visit ${mb(second.bytes)} sent, first frame ${s(second.firstFrameMs)}`);
    // Where the time went: the page's script, the game's script and code, the content, main(),
    // the window and renderer opened, the first frame drawn.
    for (const [name, v] of [['first', first], ['second', second]])
      console.log(`  ${name} visit, ms after navigation: ${Object.entries({...v.marks, frame: v.firstFrameMs})
        .sort((a, b) => a[1] - b[1]).map(([k, t]) => `${k} ${t}`).join(', ')}`);
    } finally {
      await browser.close();
    }
  }
} finally {
  server.closeAllConnections();
  server.close();
}
console.log('limits: first visit at most 2.5 MB, first frame 12 s, first touch 16 s; second visit first frame under 1 s');
