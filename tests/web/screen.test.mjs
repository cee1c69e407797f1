// The picture on any screen: whole multiples of the game's pixels, each a
// sharp square, where one fits; the largest 4:3 picture that fits where
// none does; re-fitted as the window changes; F and the button switching the
// page's own full screen.
//
// Usage: node screen.test.mjs <web build dir>
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { resolve } from 'node:path';

import { serveDirectory } from './lib/server.mjs';
import { launchBrowser, openPage, inPage, passStartLayer, menuDrawn, browserFrames, deadlineIn } from './lib/game.mjs';
import { viewportPng, engine, strayConsoleLines } from './lib/engine.mjs';

const webBuild = resolve(process.argv[2] ?? '');
if (!process.argv[2]) {
  console.error('usage: node screen.test.mjs <web build dir>');
  process.exit(2);
}

const game = { width: 640, height: 480 };
const log = (line) => console.log(`# ${line}`);
let server, browser, page;

before(async () => {
  server = await serveDirectory(webBuild);
  browser = await launchBrowser();
  page = await openPage(browser, server.url, log, { viewport: { width: 1920, height: 1080 } });
  await passStartLayer(page);
  await menuDrawn(page);
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// The canvas's box on the page, and the room the stage gives it.
async function layout() {
  return inPage(page, () => {
    const box = document.getElementById('canvas').getBoundingClientRect();
    const room = document.getElementById('stage').getBoundingClientRect();
    return {
      x: box.x, y: box.y, width: box.width, height: box.height,
      room: { x: room.x, y: room.y, width: room.width, height: room.height },
      window: { width: window.innerWidth, height: window.innerHeight },
    };
  });
}

// Waits until the page has laid the canvas out at the size `wanted` asks.
async function waitForLayout(what, wanted) {
  const deadline = deadlineIn(30000);
  for (;;) {
    const seen = await layout();
    const result = wanted(seen);
    if (result.ok) return seen;
    if (deadline.passed()) throw new Error(`${what}: ${result.detail}`);
    await browserFrames(page, 1);
  }
}

const describe = (seen) => `the canvas is ${seen.width}x${seen.height} at (${seen.x},${seen.y}) ` +
  `in a stage of ${seen.room.width}x${seen.room.height}`;

// The picture seen on the screen against the canvas's own pixels, each
// drawn `scale` times as wide and high: the screen's pixels that differ.
async function unsharpPixels(scale) {
  const box = await layout();
  const png = await viewportPng(page);
  return inPage(page, (png, factor, { x: left, y: top, width, height }) => new Promise((done, fail) => {
    const shot = new Image();
    shot.onerror = () => fail(new Error('the screenshot does not decode'));
    shot.onload = () => {
      const canvas = document.getElementById('canvas');
      const game = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      // The canvas's box cut from the window's picture. A box at half a
      // pixel is drawn at the whole pixel on one side or the other.
      const differingAt = (cutX, cutY) => {
        const scratch = document.createElement('canvas');
        scratch.width = width;
        scratch.height = height;
        const context = scratch.getContext('2d', { willReadFrequently: true });
        context.drawImage(shot, -cutX, -cutY);
        const seen = context.getImageData(0, 0, width, height).data;
        let differing = 0;
        for (let y = 0; y < height; y++) {
          for (let x = 0; x < width; x++) {
            const at = (y * width + x) * 4;
            const from = (Math.floor(y / factor) * canvas.width + Math.floor(x / factor)) * 4;
            for (let channel = 0; channel < 3; channel++) {
              if (Math.abs(seen[at + channel] - game[from + channel]) > 2) {
                differing++;
                break;
              }
            }
          }
        }
        return differing;
      };
      const differing = Math.min(...[Math.floor(left), Math.ceil(left)].flatMap(
        (cutX) => [Math.floor(top), Math.ceil(top)].map((cutY) => differingAt(cutX, cutY))));
      done({ differing, width, height, window: { width: shot.width, height: shot.height } });
    };
    shot.src = `data:image/png;base64,${png}`;
  }), png, scale, box);
}

test('a 1920x1080 window shows the picture at 1280x960, every game pixel a sharp 2x2 block', async () => {
  const seen = await waitForLayout('the picture at twice its size', (box) => ({
    ok: box.width === 1280 && box.height === 960, detail: describe(box),
  }));
  assert.ok(seen.x >= 0 && seen.y >= 0 && seen.x + seen.width <= 1920 && seen.y + seen.height <= 1080,
    `the picture does not fit the window: ${describe(seen)}`);
  const sharp = await unsharpPixels(2);
  assert.deepEqual(sharp.window, { width: 1920, height: 1080 }, 'the screenshot is not the window at one pixel a CSS pixel');
  assert.equal(sharp.differing, 0, `${sharp.differing} screen pixels are not their game pixel's`);
});

// Each window: the multiple of the game's size wanted, or 0 for the largest
// 4:3 picture that fits where the game's own size does not. MiniBrowser's
// window is never narrower than its toolbar (447 pixels): its portrait
// window is as narrow as it goes.
const windows = [
  { width: 1000, height: 700, multiple: 1 },
  { width: 2600, height: 1600, multiple: 3 },
  { width: 844, height: 390, multiple: 0 },
  { width: engine === 'webkit' ? 450 : 390, height: 844, multiple: 0 },
];
for (const { width, height, multiple } of windows) {
  test(`a window resized to ${width}x${height} re-fits the picture`, async () => {
    await page.setViewport({ width, height });
    const seen = await waitForLayout(`the picture in ${width}x${height}`, (box) => {
      if (box.window.width !== width) return { ok: false, detail: 'the window keeps its old size' };
      const fits = box.x >= box.room.x && box.y >= box.room.y &&
        box.x + box.width <= box.room.x + box.room.width && box.y + box.height <= box.room.y + box.room.height;
      const fourThree = box.width * 3 === box.height * 4;
      const size = multiple > 0
        ? box.width === game.width * multiple && box.height === game.height * multiple
        // As large as fits: within a step of 4x3 of the stage's width or height.
        : box.width < game.width && (box.room.width - box.width < 4 || box.room.height - box.height < 3);
      return { ok: fits && fourThree && size, detail: describe(box) };
    });
    log(`${width}x${height}: ${describe(seen)}`);
  });
}

test('F and the button switch the page\'s own full screen, and F leaves it', async () => {
  await page.setViewport({ width: 1280, height: 800 });
  // A switch is over once the page has heard of it: WebKit names the
  // element a moment before its window has gone full screen, and may drop
  // a request to leave made in between.
  await inPage(page, () => {
    window.fullscreenChanges = 0;
    document.addEventListener('fullscreenchange', () => { window.fullscreenChanges++; });
  });
  const fullscreen = () => inPage(page, () => ({ element: document.fullscreenElement?.id ?? null, changes: window.fullscreenChanges }));
  let switches = 0;
  const waitFor = async (what, wanted) => {
    switches++;
    const deadline = deadlineIn(30000);
    let now;
    while ((now = await fullscreen()).element !== wanted || now.changes < switches) {
      if (deadline.passed()) throw new Error(`${what}: the full-screen element is ${now.element}, after ${now.changes} changes`);
      await browserFrames(page, 1);
    }
  };
  await page.keyboard.press('KeyF');
  await waitFor('F did not enter full screen', 'app');
  await page.keyboard.press('KeyF');
  await waitFor('F did not leave full screen', null);
  await page.click('#fullscreen');
  await waitFor('the button did not enter full screen', 'app');
  const focused = await inPage(page, () => document.activeElement?.id ?? null);
  assert.notEqual(focused, 'fullscreen', 'the button keeps the focus, so Space would press it');
  await page.keyboard.press('KeyF');
  await waitFor('F did not leave the button\'s full screen', null);
});

test('the console has only the game\'s own lines', async () => {
  assert.deepEqual(await strayConsoleLines(page), [], 'the console has lines the game did not print');
});
