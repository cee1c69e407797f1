// The page hidden in play: the game takes the pause P gives, stays paused
// when the page shows again, and P resumes it; a game the player paused
// stays paused through the same.
//
// Usage: node pause.test.mjs <web build dir> <native build dir>
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join, resolve } from 'node:path';

import { serveDirectory } from './lib/server.mjs';
import {
  launchBrowser, openPage, inPage, readCanvas, waitForCanvas, browserFrames, gameFrames, recordUntilPlay,
  picturesUntilPlay, deadlineIn, audioStarts, audioStops, passStartLayer, menuDrawn,
} from './lib/game.mjs';
import { differingPixels, whole } from './lib/images.mjs';
import { soundLengths, namesOf } from './lib/sounds.mjs';

const [webBuild, nativeBuild] = process.argv.slice(2).map((dir) => resolve(dir));
if (!webBuild || !nativeBuild) {
  console.error('usage: node pause.test.mjs <web build dir> <native build dir>');
  process.exit(2);
}

const log = (line) => console.log(`# ${line}`);
let server, browser, page, lengths;

before(async () => {
  lengths = soundLengths(join(nativeBuild, 'data'));
  server = await serveDirectory(webBuild);
  browser = await launchBrowser();
  page = await openPage(browser, server.url, log);
  await passStartLayer(page);
  await menuDrawn(page);
  await recordUntilPlay(page);
  await page.keyboard.press('KeyS');
  await picturesUntilPlay(page);
});

after(async () => {
  await browser?.close();
  await server?.close();
});

const count = async (read, name) => namesOf(await read(page), lengths).filter((n) => n === name).length;

// Another tab in front hides the game's page (and blurs it), as a player
// switching tabs does; then the game's page comes back.
async function hideAndShow() {
  const other = await browser.newPage();
  await other.bringToFront();
  assert.equal(await inPage(page, () => document.hidden), true, 'the page is not hidden behind another tab');
  await page.bringToFront();
  await other.close();
  assert.equal(await inPage(page, () => document.hidden), false, 'the page is not shown again');
}

async function waitForMusicStop(what, stopsBefore) {
  const deadline = deadlineIn(30000);
  while ((await count(audioStops, 'gamemusic')) === stopsBefore) {
    if (deadline.passed()) throw new Error(what);
    await browserFrames(page, 1);
  }
  await browserFrames(page, 2);
  return readCanvas(page);
}

// The picture stands still over thirty of the game's waits; then P resumes
// play and its music.
async function staysPausedUntilP(paused) {
  await gameFrames(page, 30);
  const differing = differingPixels(await readCanvas(page), paused, whole, 0);
  assert.equal(differing, 0, `the game went on by itself: ${differing} pixels moved`);
  const musicBefore = await count(audioStarts, 'gamemusic');
  await page.keyboard.press('KeyP');
  await waitForCanvas(page, 'play going on after P', (picture) => differingPixels(picture, paused, whole, 0) > 0);
  const deadline = deadlineIn(30000);
  while ((await count(audioStarts, 'gamemusic')) === musicBefore) {
    if (deadline.passed()) throw new Error('P did not start the game music again');
    await browserFrames(page, 1);
  }
}

test('the page hidden in play pauses the game, which stays paused when shown until P', async () => {
  const stopsBefore = await count(audioStops, 'gamemusic');
  await hideAndShow();
  const paused = await waitForMusicStop('hiding the page did not pause the game', stopsBefore);
  await staysPausedUntilP(paused);
});

test('a game paused by P stays paused through hiding and showing the page', async () => {
  const stopsBefore = await count(audioStops, 'gamemusic');
  await page.keyboard.press('KeyP');
  const paused = await waitForMusicStop('P did not pause the game', stopsBefore);
  await hideAndShow();
  await staysPausedUntilP(paused);
});
