// The browser build played end to end in Debian's chromium: real key
// presses, the real canvas compared with the screens the native game draws,
// the score table kept in the browser's IndexedDB across a reload.
//
// Usage: node play.test.mjs <web build dir> <native build dir>
// The native build provides the data and web_reference_screens, which draws
// the native screens; the page's own screenshot of play is left in the web
// build dir as screenshot-play.png.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';

import { serveDirectory } from './lib/server.mjs';
import {
  launchBrowser, openPage, inPage, readCanvas, waitForCanvas, browserFrames, audioStarts, audioStops, audioState,
  readGameFile, writePlayerFile, storedInBrowser,
} from './lib/game.mjs';
import { readBmp, differingPixels, colourBox, shadedPixels, describeBox, whole } from './lib/images.mjs';
import { soundLengths, namesOf } from './lib/sounds.mjs';

const [webBuild, nativeBuild] = process.argv.slice(2).map((dir) => resolve(dir));
if (!webBuild || !nativeBuild) {
  console.error('usage: node play.test.mjs <web build dir> <native build dir>');
  process.exit(2);
}

// The score table as the game sees it: beside the program, a link into the
// player's files that IndexedDB keeps.
const tablePath = '/quarvex/quarvex.scores';
// Ten scores below zero: whatever a game reaches enters at the top. The
// eleventh line is more than a table holds, so the game keeps the whole file
// as a backup before it first saves over it: a file it makes anew, which the
// next visit must be able to read.
const seededTable = 'a -1\nb -2\nc -3\nd -4\ne -5\nf -6\ng -7\nh -8\ni -9\nj -10\nk -11\n';
const readableByAll = 0o444;

const white = [255, 255, 255];
const cyan = [0, 255, 255];
const rowColour = [255, 100, 100];

// Where each text stands, with room round it to find it in.
const areas = {
  splash: { x: 200, y: 190, w: 320, h: 80 },
  health: { x: 0, y: 0, w: 220, h: 28 },
  score: { x: 420, y: 0, w: 220, h: 28 },
  gameOver: { x: 120, y: 180, w: 400, h: 80 },
  highScore: { x: 120, y: 290, w: 400, h: 40 },
  tableTitle: { x: 60, y: 0, w: 520, h: 46 },
};
const tableRow = (index) => ({ x: 0, y: 46 + 40 * index, w: 640, h: 40 });
// The ship's box at a level's start, and a column above it that a shot
// flies up through.
const shipBox = { x: 320, y: 240, w: 40, h: 40 };
const aboveShip = { x: 331, y: 30, w: 16, h: 200 };

// A text is where the native game puts it when its box is within this many
// pixels on every side: the browser draws the glyphs a little differently.
const textSlack = 2;
// The menu is one image; the few pixels allowed to differ are the image
// decoder's rounding.
const menuSlack = 0.002 * 640 * 480;

let server, browser, page, references, background, lengths;
let broken = false;
// What the pages before the last reload started.
const earlierStarts = [];
const log = (line) => console.log(`# ${line}`);

function drawNativeScreens(dir, table) {
  mkdirSync(dir, { recursive: true });
  const tableFile = join(dir, 'table.scores');
  writeFileSync(tableFile, table);
  execFileSync(join(nativeBuild, 'tests', 'web_reference_screens'), [dir, tableFile], {
    env: { ...process.env, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy' },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  const screens = {};
  for (const name of ['background', 'menu', 'splash', 'play', 'gameover', 'table']) {
    screens[name] = readBmp(join(dir, `${name}.bmp`));
  }
  return screens;
}

// A step that needs the ones before it is skipped once one has failed.
function step(name, body) {
  test(name, async (t) => {
    if (broken) {
      t.skip('an earlier step failed');
      return;
    }
    try {
      await body();
    } catch (error) {
      broken = true;
      throw error;
    }
  });
}

// The same text at the same place as in the native screen.
function textMatches(picture, native, area, colour) {
  const seen = colourBox(picture, area, colour, background);
  const wanted = colourBox(native, area, colour, background);
  const ok = seen.count > 0 && wanted.count > 0 &&
    ['x', 'y'].every((side) => Math.abs(seen[side] - wanted[side]) <= textSlack) &&
    Math.abs(seen.x + seen.w - wanted.x - wanted.w) <= textSlack &&
    Math.abs(seen.y + seen.h - wanted.y - wanted.h) <= textSlack;
  return { ok, detail: `page has ${describeBox(seen)}, native game ${describeBox(wanted)}` };
}

function allOf(...checks) {
  return (picture) => {
    for (const check of checks) {
      const result = check(picture);
      if (!(result === true || result.ok)) return result;
    }
    return { ok: true };
  };
}

const menuShown = (picture) => {
  const differing = differingPixels(picture, references.menu);
  return { ok: differing <= menuSlack, detail: `${differing} pixels differ from the native menu` };
};
const tableShown = (native) => allOf(
  (picture) => textMatches(picture, native, areas.tableTitle, cyan),
  ...Array.from({ length: 10 }, (_, index) => (picture) => textMatches(picture, native, tableRow(index), rowColour)));
const splashShown = (picture) => textMatches(picture, references.splash, areas.splash, white);
const hudShown = allOf(
  (picture) => textMatches(picture, references.play, areas.health, white),
  (picture) => textMatches(picture, references.play, areas.score, white));
const shipAtStart = (picture) => {
  const differing = differingPixels(picture, references.play, shipBox);
  return { ok: differing <= 8, detail: `${differing} pixels of the ship's box differ from the native one` };
};
const objectPixels = (picture, area) => differingPixels(picture, background, area, 40);

async function press(key) {
  await page.keyboard.press(key);
}

// A key held down as a browser holds it: the first key-down, then repeats.
async function holdWithRepeats(key, repeats) {
  await page.keyboard.down(key);
  for (let i = 0; i < repeats; i++) await page.keyboard.down(key);
  await page.keyboard.up(key);
}

async function startedSounds() {
  return namesOf(await audioStarts(page), lengths);
}

async function reload() {
  earlierStarts.push(...(await startedSounds()));
  await page.reload();
}

async function waitForSound(name, countBefore) {
  const deadline = Date.now() + 30000;
  for (;;) {
    const names = await startedSounds();
    if (names.filter((n) => n === name).length > countBefore) return names;
    if (Date.now() > deadline) throw new Error(`no start of ${name} through Web Audio; started: ${names.join(', ')}`);
    await browserFrames(page, 1);
  }
}

const count = (names, name) => names.filter((n) => n === name).length;

before(async () => {
  lengths = soundLengths(join(nativeBuild, 'data'));
  references = drawNativeScreens(join(webBuild, 'reference'), seededTable);
  background = references.background;
  server = await serveDirectory(webBuild);
  browser = await launchBrowser();
  page = await openPage(browser, server.url, log);
});

after(async () => {
  await browser?.close();
  await server?.close();
});

step('the page draws the menu as the native game does, with audio waiting for a key', async () => {
  await waitForCanvas(page, 'the menu', menuShown);
  assert.equal(await audioState(page), 'suspended', 'Web Audio runs before the player pressed anything');
  // Headless chromium has no gamepad: the empty slots it lists are none.
  assert.ok(page.consoleLines.includes('Joysticks found: 0'),
    `the joystick count is wrong: ${page.consoleLines.filter((line) => line.startsWith('Joysticks')).join(' ')}`);
});

step('the table written to the browser is read by the next visit, and shown by a held H', async () => {
  await writePlayerFile(page, tablePath, seededTable);
  await reload();
  await waitForCanvas(page, 'the menu after the reload', menuShown);
  // Each repeat let through would flip between the table and the menu.
  await holdWithRepeats('KeyH', 5);
  await waitForCanvas(page, 'the seeded table', tableShown(references.table));
  await browserFrames(page, 20);
  assert.ok(tableShown(references.table)(await readCanvas(page)).ok, 'the held H went on to other screens');
  assert.equal(await audioState(page), 'running', 'the first key press did not start Web Audio');
  await waitForSound('menumusic', 0);
  await press('KeyX');
  await waitForCanvas(page, 'the menu after any key', menuShown);
});

step('S starts play: the level splash, then the ship and the HUD as natively drawn', async () => {
  const before = count(await startedSounds(), 'gamemusic');
  await press('KeyS');
  await waitForCanvas(page, 'the level splash', splashShown);
  await waitForSound('gamemusic', before);
  const play = await waitForCanvas(page, 'the HUD and the ship at its start', allOf(hudShown, shipAtStart));
  // Solid text is one colour: no shaded edge pixels.
  for (const area of [areas.health, areas.score]) {
    const shaded = shadedPixels(play, area, white, background);
    assert.ok(shaded <= 2, `${shaded} shaded pixels in the solid HUD text at (${area.x},${area.y})`);
  }
});

step('Space fires a shot', async () => {
  const shotsBefore = count(await startedSounds(), 'shot');
  const columnBefore = objectPixels(await readCanvas(page), aboveShip);
  await press('Space');
  await waitForCanvas(page, 'a shot flying up from the ship',
    (picture) => objectPixels(picture, aboveShip) >= columnBefore + 8);
  await waitForSound('shot', shotsBefore);
  await (await page.$('canvas')).screenshot({ path: join(webBuild, 'screenshot-play.png') });
});

step('the arrows turn and thrust the ship', async () => {
  const start = await readCanvas(page);
  const shipFrom = (picture) => picture.crop(shipBox);
  const turnedFrom = (reference) => (picture) => {
    const differing = differingPixels(shipFrom(picture), shipFrom(reference), { x: 0, y: 0, w: 40, h: 40 });
    return { ok: differing >= 60, detail: `${differing} pixels of the ship's box changed` };
  };
  await page.keyboard.down('ArrowRight');
  const turnedRight = await waitForCanvas(page, 'the ship turning right', turnedFrom(start));
  await page.keyboard.up('ArrowRight');
  await page.keyboard.down('ArrowLeft');
  await waitForCanvas(page, 'the ship turning left', turnedFrom(turnedRight));
  await page.keyboard.up('ArrowLeft');
  await page.keyboard.down('ArrowUp');
  await waitForCanvas(page, 'the ship thrusting out of its box', (picture) => {
    const left = objectPixels(picture, shipBox);
    return { ok: left <= 40, detail: `${left} object pixels still in the ship's box` };
  });
  await page.keyboard.up('ArrowUp');
});

step('P pauses once however long it is held, and P again resumes', async () => {
  const musicBefore = count(await startedSounds(), 'gamemusic');
  const stoppedBefore = count(namesOf(await audioStops(page), lengths), 'gamemusic');
  await holdWithRepeats('KeyP', 5);
  // The music stops as the game takes the pause.
  const deadline = Date.now() + 30000;
  while (count(namesOf(await audioStops(page), lengths), 'gamemusic') === stoppedBefore) {
    if (Date.now() > deadline) throw new Error('P did not pause the music');
    await browserFrames(page, 1);
  }
  await browserFrames(page, 2);
  const paused = await readCanvas(page);
  await browserFrames(page, 30);
  const later = await readCanvas(page);
  assert.equal(differingPixels(paused, later, whole, 0), 0, 'the screen moved while paused');
  await press('KeyP');
  await waitForCanvas(page, 'play going on after the pause',
    (picture) => differingPixels(picture, paused, whole, 0) > 0);
  await waitForSound('gamemusic', musicBefore);
});

step('F repaints the screen and play goes on', async () => {
  await press('KeyF');
  const first = await waitForCanvas(page, 'the HUD after F', hudShown);
  await waitForCanvas(page, 'play going on after F',
    (picture) => differingPixels(picture, first, { x: 0, y: 30, w: 640, h: 420 }, 0) > 0 && hudShown(picture).ok);
});

step('Q returns to the menu and its music', async () => {
  const before = count(await startedSounds(), 'menumusic');
  await press('KeyQ');
  await waitForCanvas(page, 'the menu after Q', menuShown);
  await waitForSound('menumusic', before);
});

step('an idle game ends in GAME OVER and a high score, saved as it is won', async () => {
  const soundsBefore = await startedSounds();
  await press('KeyS');
  await waitForCanvas(page, 'the HUD of the new game', hudShown);
  await waitForCanvas(page, 'GAME OVER', (picture) => textMatches(picture, references.gameover, areas.gameOver, white),
    300000);
  await waitForCanvas(page, 'the high-score message',
    (picture) => textMatches(picture, references.gameover, areas.highScore, white));
  await waitForSound('gameover', count(soundsBefore, 'gameover'));
  await waitForCanvas(page, 'the menu after the game', menuShown);
});

step('after a reload the table holds the new score, as the native game shows it', async () => {
  const saved = await readGameFile(page, tablePath);
  const backup = `${await inPage(page, (link) => FS.readlink(link), tablePath)}.bak`;
  assert.equal(await readGameFile(page, backup), seededTable, 'the table read in part was not kept whole');
  const scores = saved.trim().split('\n').map((line) => line.split(' '));
  assert.deepEqual(scores.map(([name]) => name), ['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'],
    'the names moved');
  assert.deepEqual(scores.slice(1).map(([, score]) => Number(score)), [-1, -2, -3, -4, -5, -6, -7, -8, -9],
    'the old scores did not move down one place');
  assert.ok(Number(scores[0][1]) >= 0, `the game's score is not at the top: ${saved}`);
  const deadline = Date.now() + 30000;
  while ((await storedInBrowser(page, tablePath)) !== saved) {
    if (Date.now() > deadline) throw new Error('IndexedDB never held the table the game saved');
    await browserFrames(page, 1);
  }
  await reload();
  await waitForCanvas(page, 'the menu after the reload', menuShown);
  assert.equal(await readGameFile(page, tablePath), saved, 'the table read back differs from the one saved');
  const backupMode = await inPage(page, (file) => FS.stat(file).mode, backup);
  assert.equal(backupMode & readableByAll, readableByAll, `the backup was made with mode ${(backupMode & 0o777).toString(8)}`);
  const native = drawNativeScreens(join(webBuild, 'reference-after'), saved);
  await press('KeyH');
  await waitForCanvas(page, 'the table with the new score', tableShown(native.table));
});

step('Q at the menu ends the game, saving the table on the way out', async () => {
  const table = await readGameFile(page, tablePath);
  await press('KeyX');
  await waitForCanvas(page, 'the menu after any key', menuShown);
  await press('KeyQ');
  await page.waitForFunction(() => document.getElementById('status').textContent.includes('ended'),
    { timeout: 30000 });
  assert.ok(page.consoleLines.includes('SDL_Quit called (and ignored)'), 'the game did not run its exit');
  assert.equal(await readGameFile(page, tablePath), table, 'the table saved at exit differs');
  const playerFiles = await inPage(page, (link) => FS.readdir(FS.readlink(link).replace(/[^/]*$/, '')), tablePath);
  assert.ok(!playerFiles.some((name) => name.endsWith('.tmp')), `a save was cut short: ${playerFiles.join(' ')}`);
  const exitDeadline = Date.now() + 30000;
  while ((await storedInBrowser(page, tablePath)) !== table) {
    if (Date.now() > exitDeadline) throw new Error('IndexedDB lost the table at exit');
    await browserFrames(page, 1);
  }
});

step('every sound started was one of the game\'s, through Web Audio', async () => {
  const names = [...earlierStarts, ...(await startedSounds())];
  log(`Web Audio starts: ${names.join(', ')}`);
  assert.ok(!names.includes('?'), `a start of something that is none of the game's sounds: ${names.join(', ')}`);
  for (const name of ['menumusic', 'gamemusic', 'shot', 'gameover']) {
    assert.ok(names.includes(name), `${name} never started`);
  }
});
