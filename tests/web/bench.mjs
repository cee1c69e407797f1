// Figures of the browser version in each engine (lib/engine.mjs: chromium,
// Firefox, WebKit): time from navigation to the menu on the canvas over cold
// loads, over repeat visits served by the service worker's cache and over
// offline ones, with the bytes the server sent for each (a server that
// sends validators, as most hosts do) and the files it sent whole more than
// once on a first visit; the period of play frames; and the
// compressed size of each output. Prints them; asserts nothing. The pages
// read the browser test's fixed wall clock, so every run plays the same
// level.
//
// Usage: node bench.mjs <web build dir> [engine...]   (all three by default)
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';
import { loadavg } from 'node:os';

const webBuild = resolve(process.argv[2] ?? 'build-web');
const engines = process.argv.slice(3).length > 0 ? process.argv.slice(3) : ['chromium', 'firefox', 'webkit'];
const coldLoads = 5;
const repeatLoads = 5;
const playSeconds = 10;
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
  const noteFrame = (canvas) => {
    if (!drawing && canvas.id === 'canvas') {
      drawing = true;
      window.frameStarts.push(performance.now());
      queueMicrotask(() => { drawing = false; });
    }
  };
  for (const name of ['drawImage', 'putImageData']) {
    const draw = CanvasRenderingContext2D.prototype[name];
    CanvasRenderingContext2D.prototype[name] = function (...args) {
      noteFrame(this.canvas);
      return draw.apply(this, args);
    };
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const percentile = (values, p) => [...values].sort((a, b) => a - b)[Math.ceil((p / 100) * values.length) - 1];
const ms = (value) => `${value.toFixed(1)} ms`;
const kib = (bytes) => `${(bytes / 1024).toFixed(0)} KiB`;

// One engine's figures, in a process of its own (the engine is chosen as
// the engine layer is loaded).
async function benchEngine(engine) {
  const { serveDirectory } = await import('./lib/server.mjs');
  const { launchBrowser, inPage, fixWallClock, deadlineIn, passStartLayer } = await import('./lib/game.mjs');
  const { newPage, fromServiceWorker } = await import('./lib/engine.mjs');

  const server = await serveDirectory(webBuild, { validators: true });
  // What the server sent since `from` (an index into its log).
  const sentSince = (from) => server.sent.slice(from);
  const bytesOf = (sent) => sent.reduce((sum, { bytes }) => sum + bytes, 0);

  // A visit: a new page (WebKit: the one window, navigated again) until the
  // menu is drawn, with the network off when `offline`.
  async function timeLoad(browser, reuse, { offline = false } = {}) {
    const page = reuse ?? await newPage(browser, () => {}, { beforeLoad: [[watchPage]] });
    if (!reuse) await fixWallClock(page);
    if (offline) await page.setOfflineMode(true);
    const from = server.sent.length;
    if (reuse) await page.goto('about:blank');
    await page.goto(server.url);
    const deadline = deadlineIn(60000);
    let drawnAt = null;
    while (drawnAt === null && !deadline.passed()) {
      drawnAt = await inPage(page, () => window.menuDrawnAt);
      if (drawnAt === null) await new Promise((done) => setTimeout(done, 20));
    }
    if (drawnAt === null) throw new Error('the menu never appeared');
    const fromCache = await fromServiceWorker(page);
    if (offline) await page.setOfflineMode(false);
    return { page, drawnAt, fromCache, from, sent: sentSince(from) };
  }

  // A fresh profile for each cold load: a browser context, or in WebKit a
  // browser of its own (each MiniBrowser has a profile directory of its own).
  const freshProfile = async () => {
    if (engine === 'webkit') {
      const browser = await launchBrowser();
      return { browser, close: () => browser.close() };
    }
    const browser = await launchBrowser();
    const context = await browser.createBrowserContext();
    return { browser: context, close: () => browser.close() };
  };

  const describe = (what, visits) => {
    const times = visits.map((visit) => visit.drawnAt);
    const bytes = visits.map((visit) => bytesOf(visit.sent));
    return `${engine}: menu drawn after navigation, ${visits.length} ${what}: median ${ms(median(times))}` +
      ` (each: ${times.map((t) => t.toFixed(0)).join(', ')} ms); sent by the server: median ${kib(median(bytes))}`;
  };

  try {
    const cold = [];
    for (let load = 0; load < coldLoads; load++) {
      const profile = await freshProfile();
      try {
        const visit = await timeLoad(profile.browser, null);
        // The worker installs after the menu: its fetches count for the visit.
        await inPage(visit.page, () => navigator.serviceWorker.ready);
        const settled = Date.now();
        while (Date.now() - settled < 1000) await new Promise((done) => setTimeout(done, 100));
        cold.push({ ...visit, sent: sentSince(visit.from) });
      } finally {
        await profile.close();
      }
    }
    console.log(describe('cold loads', cold));
    const twice = {};
    for (const { file, bytes } of cold.at(-1).sent) if (bytes > 0) twice[file] = (twice[file] ?? 0) + 1;
    const repeated = Object.entries(twice).filter(([, times]) => times > 1);
    console.log(`${engine}: files sent more than once on a first visit: ` +
      (repeated.length === 0 ? 'none' : repeated.map(([file, times]) => `${file} ${times} times`).join(', ')));

    // Repeat and offline visits in one profile whose worker keeps the build.
    const profile = await freshProfile();
    try {
      const first = await timeLoad(profile.browser, null);
      await inPage(first.page, () => navigator.serviceWorker.ready);
      let page = first.page;
      const visits = async (count, options) => {
        const seen = [];
        for (let visit = 0; visit < count; visit++) {
          if (engine !== 'webkit') await page.close();
          const next = await timeLoad(profile.browser, engine === 'webkit' ? page : null, options);
          if (!next.fromCache) throw new Error('a repeat visit did not come from the service worker');
          page = next.page;
          seen.push(next);
        }
        return seen;
      };
      console.log(describe('repeat visits from the worker\'s cache', await visits(repeatLoads)));
      console.log(describe('offline visits', await visits(repeatLoads, { offline: true })));

      // Play: S, then the time from the first frame with the HUD on screen.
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
      console.log(`${engine}: frame period over ${playSeconds} s of play (${periods.length} frames):` +
        ` median ${ms(median(periods))}, p90 ${ms(percentile(periods, 90))}, p99 ${ms(percentile(periods, 99))},` +
        ` longest ${ms(Math.max(...periods))}`);
    } finally {
      await profile.close();
    }
  } finally {
    await server.close();
  }
}

function sizes() {
  const gzipped = (name) => {
    const raw = readFileSync(join(webBuild, name));
    const packed = gzipSync(raw, { level: 9 }).length;
    console.log(`${name}: ${kib(raw.length)}, gzipped ${kib(packed)}`);
    return packed;
  };
  const total = outputs.reduce((sum, name) => sum + gzipped(name), 0);
  console.log(`the game's four gzipped: ${(total / 1e6).toFixed(2)} MB`);
  const pageBytes = total + webAppFiles.reduce((sum, name) => sum + gzipped(name), 0);
  console.log(`all the page downloads (with the worker, manifest and SVG icon), gzipped: ${(pageBytes / 1e6).toFixed(2)} MB`);
  const installed = pageBytes + installIcons.reduce((sum, name) => sum + gzipped(name), 0);
  console.log(`with the PNG icons a browser fetches to install it: ${(installed / 1e6).toFixed(2)} MB`);
}

if (process.env.QUARVEX_BENCH_ENGINE) {
  await benchEngine(process.env.QUARVEX_BENCH_ENGINE);
} else {
  // Other work on the machine lengthens every timing.
  console.log(`load average: ${loadavg().map((load) => load.toFixed(1)).join(' ')}`);
  let failed = false;
  for (const engine of engines) {
    const run = spawnSync(process.execPath, [fileURLToPath(import.meta.url), webBuild], {
      stdio: 'inherit',
      env: { ...process.env, QUARVEX_BROWSER: engine, QUARVEX_BENCH_ENGINE: engine },
    });
    if (run.status !== 0) {
      console.log(`${engine}: the bench stopped (status ${run.status})`);
      failed = true;
    }
  }
  sizes();
  if (failed) process.exit(1);
}
