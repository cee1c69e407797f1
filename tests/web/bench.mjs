// Figures of the browser version in headless chromium: time from navigation
// to the menu on the canvas over cold loads, the period of play frames, and
// the compressed size of each output. Prints them; asserts nothing. The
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
const playSeconds = 15;
const outputs = ['quarvex.html', 'quarvex.js', 'quarvex.wasm', 'quarvex.data'];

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

async function timeColdLoad(browser, url) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await fixWallClock(page);
  await page.evaluateOnNewDocument(watchPage);
  page.quietSession = await page.createCDPSession();
  await page.goto(url);
  const deadline = deadlineIn(60000);
  let drawnAt = null;
  while (drawnAt === null && !deadline.passed()) {
    drawnAt = await inPage(page, () => window.menuDrawnAt);
    if (drawnAt === null) await new Promise((done) => setTimeout(done, 20));
  }
  if (drawnAt === null) throw new Error('the menu never appeared');
  return { context, page, drawnAt };
}

async function main() {
  const server = await serveDirectory(webBuild);
  const browser = await launchBrowser();
  try {
    // Other work on the machine lengthens both timings.
    console.log(`load average: ${loadavg().map((load) => load.toFixed(1)).join(' ')}`);
    const menuTimes = [];
    let last;
    for (let load = 0; load < coldLoads; load++) {
      if (last) await last.context.close();
      last = await timeColdLoad(browser, server.url);
      menuTimes.push(last.drawnAt);
    }
    console.log(`menu drawn after navigation, ${coldLoads} cold loads: median ${ms(median(menuTimes))}` +
      ` (each: ${menuTimes.map((t) => t.toFixed(0)).join(', ')} ms)`);

    // Play: S, then the time from the first frame with the HUD on screen.
    const { page } = last;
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

    let total = 0;
    for (const name of outputs) {
      const raw = readFileSync(join(webBuild, name));
      const packed = gzipSync(raw, { level: 9 }).length;
      total += packed;
      console.log(`${name}: ${(raw.length / 1024).toFixed(0)} KiB, gzipped ${(packed / 1024).toFixed(0)} KiB`);
    }
    console.log(`all four gzipped: ${(total / 1e6).toFixed(2)} MB`);
  } finally {
    await browser.close();
    await server.close();
  }
}

await main();
