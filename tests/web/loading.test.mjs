// The page shows its menu while the rest of the game's data is still on its
// way, and a game started at once waits for it: on a slow network, S pressed
// on the menu's first frame brings a "Loading" line, then a first level
// drawn as the native game draws it, every picture there, its music begun
// with the level. Chromium only: the slow network is its own emulation.
//
// Usage: node loading.test.mjs <web build dir> <native build dir>
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

import { serveDirectory } from './lib/server.mjs';
import {
  launchBrowser, openPage, inPage, readCanvas, browserFrames, recordUntilPlay, picturesUntilPlay, audioStarts,
  passStartLayer, deadlineIn, waitInPage,
} from './lib/game.mjs';
import { differingPixels, colourBox, describeBox, whole } from './lib/images.mjs';
import { soundLengths, namesOf } from './lib/sounds.mjs';
import { drawNativeScreens, shipFacings, nearestFacing } from './lib/native.mjs';

const [webBuild, nativeBuild] = process.argv.slice(2).map((dir) => resolve(dir));
if (!webBuild || !nativeBuild) {
  console.error('usage: node loading.test.mjs <web build dir> <native build dir>');
  process.exit(2);
}

// Slow enough that the rest of the data (some 2 MB) takes many seconds
// after the menu, on any machine.
const bytesPerSecond = 150 * 1024;
const white = [255, 255, 255];
const table = 'a 10\nb 9\nc 8\nd 7\ne 6\nf 5\ng 4\nh 3\ni 2\nj 1\n';
// As in play.test.mjs: the menu within the decoder's rounding, texts within
// a few pixels of the native boxes, the ship within a few pixels.
const menuSlack = 0.002 * 640 * 480;
const textSlack = 2;
const shipSlack = 8;
const shipBox = { x: 320, y: 240, w: 40, h: 40 };
const startFacing = 15;
const hudTexts = [{ x: 0, y: 0, w: 220, h: 28 }, { x: 420, y: 0, w: 220, h: 28 }];
const field = { x: 0, y: 30, w: 640, h: 420 };
// Half the pixels one alien draws: the first level has aliens.
const aliensAtLeast = 300;

let server, browser, page, scratch, native, lengths;
const log = (line) => console.log(`# ${line}`);

before(async () => {
  lengths = soundLengths(join(nativeBuild, 'data'));
  scratch = mkdtempSync(join(tmpdir(), 'quarvex-web-loading-'));
  native = drawNativeScreens(nativeBuild, scratch, table);
  server = await serveDirectory(webBuild);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.close();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

const layerText = () => inPage(page, () => {
  const layer = document.getElementById('layer');
  return layer.hidden ? null : document.getElementById('layerText').textContent;
});

function textAt(picture, area) {
  const seen = colourBox(picture, area, white, native.background);
  const wanted = colourBox(native.play, area, white, native.background);
  const near = (a, b) => Math.abs(a - b) <= textSlack;
  const ok = seen.count > 0 && near(seen.x, wanted.x) && near(seen.y, wanted.y) &&
    near(seen.x + seen.w, wanted.x + wanted.w) && near(seen.y + seen.h, wanted.y + wanted.h);
  return { ok, detail: `page has ${describeBox(seen)}, native game ${describeBox(wanted)}` };
}

// The first frame of play as the native game draws it: the HUD's texts, the
// ship at its start, the first level's aliens, the starscape whole.
function assertFirstLevelWhole(first) {
  for (const area of hudTexts) {
    const text = textAt(first, area);
    assert.ok(text.ok, `the HUD at (${area.x},${area.y}): ${text.detail}`);
  }
  const ship = nearestFacing(first, shipFacings(native.ships, shipBox), shipBox);
  assert.ok(ship.facing === startFacing && ship.differing <= shipSlack,
    `no ship at its start facing up: its box is nearest facing ${ship.facing} (${ship.differing} pixels differ)`);
  const aliens = differingPixels(first, native.background, field, 40) - differingPixels(first, native.background, shipBox, 40);
  assert.ok(aliens >= aliensAtLeast, `the first level shows only ${aliens} pixels of aliens`);
  // Everywhere else the native first frame: the starscape whole under the
  // objects. A pixel unlike it is the page's text edges or an alien.
  let stray = 0;
  for (let y = 0; y < 480; y++) {
    for (let x = 0; x < 640; x++) {
      const inText = hudTexts.some((area) => x >= area.x && x < area.x + area.w && y >= area.y && y < area.y + area.h);
      const pixel = { x, y, w: 1, h: 1 };
      if (!inText && differingPixels(first, native.play, pixel) > 0 &&
          differingPixels(first, native.background, pixel) === 0) stray++;
    }
  }
  assert.equal(stray, 0, `${stray} pixels of the starscape differ from the native first frame`);
  const unlike = differingPixels(first, native.play, whole);
  log(`the first frame of play differs from the native one in ${unlike} pixels, its aliens' ${aliens} and the texts' edges`);
}

// Waits for the menu on the canvas.
async function menuShown() {
  const deadline = deadlineIn(120000);
  for (;;) {
    const differing = differingPixels(await readCanvas(page), native.menu);
    if (differing <= menuSlack) return;
    if (deadline.passed()) throw new Error(`no menu: ${differing} pixels differ from the native one`);
    await browserFrames(page, 1);
  }
}

test('S on the first frame of the menu waits on a Loading line, then plays a first level drawn whole', async () => {
  page = await openPage(browser, server.url, log, { bytesPerSecond });
  // The start layer invites the player as soon as the game's code runs; the
  // key that takes it away is not the game's.
  await passStartLayer(page);

  // The first frame the menu is on the canvas: S at once.
  await menuShown();
  const received = await inPage(page, () => document.getElementById('loaded').textContent);
  log(`the menu showed with ${received} of the data in`);
  await recordUntilPlay(page);
  await page.keyboard.press('KeyS');

  // Held under the line while the rest streams in; the menu stays.
  const shown = await layerText();
  assert.equal(shown, 'Loading…', 'S on the first frame of the menu did not wait on the Loading line');
  const menuNow = differingPixels(await readCanvas(page), native.menu);
  assert.ok(menuNow <= menuSlack, `the menu gave way before the data was in (${menuNow} pixels differ)`);

  const pictures = await picturesUntilPlay(page, 120000);
  const first = pictures.at(-1);
  assert.equal(await layerText(), null, 'the Loading line stays over play');
  // Its music began with the level, not once it had decoded later.
  const started = namesOf(await audioStarts(page), lengths);
  assert.ok(started.includes('gamemusic'), `no game music with the first frame of play; started: ${started.join(', ')}`);

  assertFirstLevelWhole(first);
});

// A slow phone's decoder: the sprites' pictures (40 and 42 pixels square;
// the menu shows none) are decoded only once the test lets them be, and
// until then S, pressed on the menu once every byte and sound is in, waits
// on the Loading line. The page decodes in a worker of its own, whose
// answers are held before the page hears them, or else on its own thread.
function holdDecoding() {
  const decode = window.createImageBitmap;
  const held = [];
  // Once let go, those still to come are let through too.
  let holding = true;
  const sprite = (bitmap) => bitmap.width === bitmap.height && (bitmap.width === 40 || bitmap.width === 42);
  window.createImageBitmap = function (...args) {
    return decode.apply(window, args).then((bitmap) => (!sprite(bitmap) || !holding ? bitmap :
      new Promise((settle) => held.push(() => settle(bitmap)))));
  };
  const PageWorker = window.Worker;
  const released = new WeakSet();
  window.Worker = function (...args) {
    const worker = new PageWorker(...args);
    // Before any listener of the page's: those come later.
    worker.addEventListener('message', (event) => {
      const answer = event.data;
      if (!holding || released.has(answer) || !answer || !sprite(answer)) return;
      event.stopImmediatePropagation();
      held.push(() => {
        released.add(answer);
        worker.dispatchEvent(new MessageEvent('message', { data: answer }));
      });
    });
    return worker;
  };
  window.releaseDecoding = () => {
    holding = false;
    held.splice(0).forEach((settle) => settle());
  };
  window.decodingsHeld = () => held.length;
}

test('S waits on the Loading line for pictures still decoding once the data is in', async () => {
  await page?.close();
  // A first visit: nothing kept from the one before.
  const context = await browser.createBrowserContext();
  page = await openPage(context, server.url, log, { bytesPerSecond, beforeLoad: holdDecoding });
  await passStartLayer(page);
  await menuShown();
  await recordUntilPlay(page);
  await page.keyboard.press('KeyS');
  await waitInPage(page, 'every byte and sound of the data in', () =>
    quarvexData.restIn && quarvexSounds.undecoded === 0);
  const held = await inPage(page, () => window.decodingsHeld());
  log(`${held} pictures still decoding once the data was in`);
  assert.ok(held > 0, 'no sprite was left to decode');
  await browserFrames(page, 10);
  assert.equal(await layerText(), 'Loading…', 'S went through before the pictures were decoded');

  await inPage(page, () => window.releaseDecoding());
  const pictures = await picturesUntilPlay(page, 120000);
  assert.equal(await layerText(), null, 'the Loading line stays over play');
  assertFirstLevelWhole(pictures.at(-1));
});

// The same on a fast network, where all the data is in before the game has
// loaded a picture: S on the menu's first frame still waits for them.
test('with every byte in before the first picture is loaded, S on the first frame of the menu waits for the pictures', async () => {
  await page?.close();
  const context = await browser.createBrowserContext();
  page = await openPage(context, server.url, log, { beforeLoad: holdDecoding });
  await passStartLayer(page);
  await menuShown();
  assert.ok(await inPage(page, () => quarvexData.restIn), 'the data was not all in by the menu');
  await recordUntilPlay(page);
  await page.keyboard.press('KeyS');
  await browserFrames(page, 10);
  const held = await inPage(page, () => window.decodingsHeld());
  log(`${held} pictures still decoding after S`);
  assert.ok(held > 0, 'no sprite was left to decode');
  assert.equal(await layerText(), 'Loading…', 'S went through before the pictures were decoded');

  await inPage(page, () => window.releaseDecoding());
  const pictures = await picturesUntilPlay(page, 120000);
  assert.equal(await layerText(), null, 'the Loading line stays over play');
  assertFirstLevelWhole(pictures.at(-1));
});
