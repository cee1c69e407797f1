// Figures of the browser version in headless chromium: time from navigation
// to the menu on the canvas over cold loads, over repeat visits served by the
// service worker's cache and over offline ones, the period of play frames,
// and the compressed size of each output. Prints them; asserts nothing. The
// pages read the browser test's fixed wall clock, so every run plays the
// same level.
//
// Usage: node bench.mjs <web build dir>
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';
import { loadavg } from 'node:os';

import { serveDirectory } from './lib/server.mjs';
import { launchBrowser, inPage, fixWallClock, deadlineIn, passStartLayer } from './lib/game.mjs';

const webBuild = resolve(process.argv[2] ?? 'build-web');
const coldLoads = 5;
const repeatLoads = 5;
const playSeconds = 15;
const outputs = ['quarvex.html', 'quarvex.js', 'quarvex.wasm', 'quarvex.data'];
// The page's besides: the worker, and what it keeps beside the game (the
// rest it takes from the browser's HTTP cache where the server allows).
const webAppFiles = ['quarvex-worker.js', 'quarvex.webmanifest', 'quarvex.svg'];
// Fetched by the browser alone, to install the page as an app.
const installIcons = ['quarvex-192.png', 'quarvex-512.png'];

// Runs in the page from its first script on. The menu is the first picture
// the game draws, a whole screen of it in one go: it is there once a grid
// of points across the canvas is lit (nearly all: the art may have a black
// spot), where the empty canvas has none. A frame is what the game draws on the canvas
// between two of its waits: its first drawing call after the page had its
// thread back is noted (the note is cleared when the game's task ends).
function watchPage() {
  window.menuDrawnAt = null;
  const points = [];
  for (let y = 20; y < 480; y += 40) for (let x = 20; x < 640; x += 40) points.push([x, y]);
  const look = () => {
    const canvas = document.getElementById('canvas');
    if (canvas && canvas.width === 640) {
      const pixels = canvas.getContext('2d').getImageData(0, 0, 640, 480).data;
      const lit = points.filter(([x, y]) => {
        const at = (y * 640 + x) * 4;
        return pixels[at] + pixels[at + 1] + pixels[at + 2] > 0;
      }).length;
      if (lit >= 0.9 * points.length) {
        window.menuDrawnAt = performance.now();
        return;
      }
    }
    requestAnimationFrame(look);
  };
  requestAnimationFrame(look);

  window.frameStarts = [];
  let drawing = false;
  const drawImage = CanvasRenderingContext2D.prototype.drawImage;
  CanvasRenderingContext2D.prototype.drawImage = function (...args) {
    if (!drawing && this.canvas.id === 'canvas') {
      drawing = true;
      window.frameStarts.push(performance.now());
      queueMicrotask(() => { drawing = false; });
    }
    return drawImage.apply(this, args);
  };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const percentile = (values, p) => [...values].sort((a, b) => a - b)[Math.ceil((p / 100) * values.length) - 1];
const ms = (value) => `${value.toFixed(1)} ms`;

// A visit in `context`: a new tab, navigated to the page, until the menu is
// drawn; with the network off when `offline`.
async function timeLoad(context, url, { offline = false } = {}) {
  const page = await context.newPage();
  await fixWallClock(page);
  await page.evaluateOnNewDocument(watchPage);
  page.quietSession = await page.createCDPSession();
  if (offline) await page.setOfflineMode(true);
  const response = await page.goto(url);
  const deadline = deadlineIn(60000);
  let drawnAt = null;
  while (drawnAt === null && !deadline.passed()) {
    drawnAt = await inPage(page, () => window.menuDrawnAt);
    if (drawnAt === null) await new Promise((done) => setTimeout(done, 20));
  }
  if (drawnAt === null) throw new Error('the menu never appeared');
  return { page, drawnAt, fromCache: response.fromServiceWorker() };
}

// Repeat visits of the context's page, each in a new tab once the last is
// closed, as a player comes back; the last is left open.
async function timeVisits(context, url, count, options) {
  const times = [];
  let last = null;
  for (let visit = 0; visit < count; visit++) {
    if (last) await last.page.close();
    last = await timeLoad(context, url, options);
    if (!last.fromCache) throw new Error('a repeat visit did not come from the service worker');
    times.push(last.drawnAt);
  }
  return { times, last };
}

const describe = (what, times) =>
  `menu drawn after navigation, ${times.length} ${what}: median ${ms(median(times))}` +
  ` (each: ${times.map((t) => t.toFixed(0)).join(', ')} ms)`;

async function main() {
  const server = await serveDirectory(webBuild);
  const browser = await launchBrowser();
  try {
    // Other work on the machine lengthens both timings.
    console.log(`load average: ${loadavg().map((load) => load.toFixed(1)).join(' ')}`);
    const menuTimes = [];
    let context = null;
    let last = null;
    for (let load = 0; load < coldLoads; load++) {
      if (context) await context.close();
      context = await browser.createBrowserContext();
      last = await timeLoad(context, server.url);
      menuTimes.push(last.drawnAt);
    }
    console.log(describe('cold loads', menuTimes));

    // The last cold load's worker keeps the build; then the visits after.
    await inPage(last.page, () => navigator.serviceWorker.ready);
    await last.page.close();
    const repeat = await timeVisits(context, server.url, repeatLoads);
    console.log(describe('repeat visits from the worker\'s cache', repeat.times));
    await repeat.last.page.close();
    const offline = await timeVisits(context, server.url, repeatLoads, { offline: true });
    console.log(describe('offline visits', offline.times));

    // Play: S, then the time from the first frame with the HUD on screen.
    const { page } = offline.last;
    await page.setOfflineMode(false);
    await passStartLayer(page);
    await page.keyboard.press('KeyS');
    const hudShown = async () => inPage(page, () => {
      const pixels = document.getElementById('canvas').getContext('2d').getImageData(0, 0, 60, 20).data;
      let white = 0;
      for (let i = 0; i < pixels.length; i += 4) if (pixels[i] === 255 && pixels[i + 1] === 255 && pixels[i + 2] === 255) white++;
      return white > 20;
    });
    const deadline = deadlineIn(60000);
    while (!(await hudShown())) {
      if (deadline.passed()) throw new Error('play never started');
      await new Promise((done) => setTimeout(done, 20));
    }
    const from = await inPage(page, () => performance.now());
    await new Promise((done) => setTimeout(done, playSeconds * 1000));
    const starts = (await inPage(page, () => window.frameStarts)).filter((t) => t >= from);
    const periods = starts.slice(1).map((t, i) => t - starts[i]);
    console.log(`frame period over ${playSeconds} s of play (${periods.length} frames):` +
      ` median ${ms(median(periods))}, p90 ${ms(percentile(periods, 90))}, p99 ${ms(percentile(periods, 99))},` +
      ` longest ${ms(Math.max(...periods))}`);

    const gzipped = (name) => {
      const raw = readFileSync(join(webBuild, name));
      const packed = gzipSync(raw, { level: 9 }).length;
      console.log(`${name}: ${(raw.length / 1024).toFixed(0)} KiB, gzipped ${(packed / 1024).toFixed(0)} KiB`);
      return packed;
    };
    const total = outputs.reduce((sum, name) => sum + gzipped(name), 0);
    console.log(`the game's four gzipped: ${(total / 1e6).toFixed(2)} MB`);
    const pageBytes = total + webAppFiles.reduce((sum, name) => sum + gzipped(name), 0);
    console.log(`all the page downloads (with the worker, manifest and SVG icon), gzipped: ${(pageBytes / 1e6).toFixed(2)} MB`);
    const installed = pageBytes + installIcons.reduce((sum, name) => sum + gzipped(name), 0);
    console.log(`with the PNG icons a browser fetches to install it: ${(installed / 1e6).toFixed(2)} MB`);
  } finally {
    await browser.close();
    await server.close();
  }
}

await main();
