// The browser build played end to end in each engine (lib/engine.mjs): real
// key presses, the real canvas compared with the screens the native game draws,
// the score table kept in the browser's IndexedDB across a reload. Every
// page reads one fixed wall clock, so the game's draws are the same on every
// load; what happens in play still depends on how fast the machine is, so
// nothing checked after the first frame of play depends on it.
//
// Usage: node play.test.mjs <web build dir> <native build dir>
// The native build provides the data and web_reference_screens, which draws
// the native screens (drawn into a scratch directory of this run); the
// page's own screenshot of play is left in the web build dir as
// screenshot-play.png.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

import { serveDirectory } from './lib/server.mjs';
import {
  launchBrowser, openPage, inPage, readCanvas, waitForCanvas, browserFrames, gameFrames, framesOfPlay, recordUntilPlay,
  picturesUntilPlay, deadlineIn, audioStarts, audioStops, audioState, readGameFile, writePlayerFile, storedInBrowser,
  passStartLayer, waitInPage, consoleLines, engine, keepFrames, keptFrames, releaseFrames,
} from './lib/game.mjs';
import { differingPixels, colourBox, shadedPixels, describeBox, whole } from './lib/images.mjs';
import { soundLengths, namesOf } from './lib/sounds.mjs';
import { drawNativeScreens, shipFacings, nearestFacing } from './lib/native.mjs';
import { turnedFrom, smallObjects, spriteFrames, findSprite, thrustsAlong } from './lib/ship.mjs';
import { strayConsoleLines } from './lib/engine.mjs';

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
// The ship's box at a level's start, and the column above it that a shot
// flies up through from the ship's middle, 9 pixels a frame (a bullet is 6
// pixels square); the ship starts facing up, 90 degrees at 6 a facing (its
// place in the row of ships.bmp).
const shipBox = { x: 320, y: 240, w: 40, h: 40 };
const aboveShip = { x: 326, y: 30, w: 26, h: 210 };
const bulletSize = 8;
// Frames in a row the thrusting ship is watched in, the first few of them
// maybe before the key reached the game: from rest, thrust takes it its
// first pixels in five or six (its speed moves it by whole pixels only).
const thrustFrames = 12;
const nearShip = { x: shipBox.x - 80, y: shipBox.y - 80, w: shipBox.w + 160, h: shipBox.h + 160 };
const startFacing = 15;
// The field between the HUD's bands, where the aliens are.
const field = { x: 0, y: 30, w: 640, h: 420 };

// A text is where the native game puts it when its box is within this many
// pixels on every side: the browser draws the glyphs a little differently.
const textSlack = 2;
// The menu is one image; the few pixels allowed to differ are the image
// decoder's rounding.
const menuSlack = 0.002 * 640 * 480;
// The ship is the native one when this few pixels of its box differ.
const shipSlack = 8;
// Half the pixels one alien draws: the first level has aliens.
const aliensAtLeast = 300;
// Play draws the bonuses before the ship and the aliens, a repaint after
// them: where a bonus overlaps one, the two pictures may differ, within the
// bonus's box. The rest is the picture as it was.
const repaintSlack = 42 * 42;
// What the test paints over the canvas: no colour of the game's.
const damage = [255, 0, 255];

let server, browser, page, references, background, lengths, scratch, facings, thrustShips;
let broken = false;
// The first frame of play after the first S of a load.
let firstLevel;
// What the pages before the last reload started.
const earlierStarts = [];
const log = (line) => console.log(`# ${line}`);

const drawNative = (name, table) => drawNativeScreens(nativeBuild, join(scratch, name), table);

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

// The same text at the same place as in the native screen. A text whose
// value moves with play (health, score) is matched by where it starts and
// its height only, as its width changes with its value.
function textMatches(picture, native, area, colour, { sameValue = true } = {}) {
  const seen = colourBox(picture, area, colour, background);
  const wanted = colourBox(native, area, colour, background);
  const near = (a, b) => Math.abs(a - b) <= textSlack;
  const ok = seen.count > 0 && wanted.count > 0 &&
    near(seen.x, wanted.x) && near(seen.y, wanted.y) && near(seen.y + seen.h, wanted.y + wanted.h) &&
    (!sameValue || near(seen.x + seen.w, wanted.x + wanted.w));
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
// The HUD at a level's start: full health, no score.
const hudAtStart = allOf(
  (picture) => textMatches(picture, references.play, areas.health, white),
  (picture) => textMatches(picture, references.play, areas.score, white));
// The HUD whatever health and score play has left.
const hudShown = allOf(
  (picture) => textMatches(picture, references.play, areas.health, white, { sameValue: false }),
  (picture) => textMatches(picture, references.play, areas.score, white, { sameValue: false }));
const objectPixels = (picture, area) => differingPixels(picture, background, area, 40);
const mustHold = (result, what) => assert.ok(result === true || result.ok, `${what}: ${result.detail}`);

const shipFacing = (picture) => nearestFacing(picture, facings, shipBox);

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
  await passStartLayer(page);
}

async function waitForSound(name, countBefore) {
  const deadline = deadlineIn(30000);
  for (;;) {
    const names = await startedSounds();
    if (names.filter((n) => n === name).length > countBefore) return names;
    if (deadline.passed()) throw new Error(`no start of ${name} through Web Audio; started: ${names.join(', ')}`);
    await browserFrames(page, 1);
  }
}

const count = (names, name) => names.filter((n) => n === name).length;

// S in the menu: every picture the game finished up to its first frame of
// play, that frame last, however slowly the test reads the canvas.
async function startGame({ hold = false, ...options } = {}) {
  await recordUntilPlay(page, { hold });
  await press('KeyS');
  return picturesUntilPlay(page, 60000, options);
}

// P, and the picture the game stands still on once the pause is taken,
// which stops the game music.
async function pauseWith(pressP) {
  const stoppedBefore = count(namesOf(await audioStops(page), lengths), 'gamemusic');
  await pressP();
  const deadline = deadlineIn(30000);
  while (count(namesOf(await audioStops(page), lengths), 'gamemusic') === stoppedBefore) {
    if (deadline.passed()) throw new Error('P did not pause the music');
    await browserFrames(page, 1);
  }
  await browserFrames(page, 2);
  return readCanvas(page);
}

// P again, and play going on from the paused picture with its music.
async function resumeFrom(paused) {
  const musicBefore = count(await startedSounds(), 'gamemusic');
  await press('KeyP');
  await waitForCanvas(page, 'play going on after the pause',
    (picture) => differingPixels(picture, paused, whole, 0) > 0);
  await waitForSound('gamemusic', musicBefore);
}

// Space, and the bullet seen in the column above the ship, higher in each
// of three of the frames after, the first of them just clear of the ship:
// not an alien, which is larger, nor anything still.
const framesToSee = 20;
async function fireAndSeeBulletFlyUp() {
  await keepFrames(page, framesToSee, aboveShip);
  await press(' '); // Space, by the key it types: puppeteer's BiDi keyboard knows no 'Space'
  const heights = [];
  for (const picture of await keptFrames(page)) {
    const last = heights.at(-1);
    const next = smallObjects(picture, background, aboveShip, bulletSize)
      .filter((object) => object.count >= 4)
      .map((bullet) => bullet.y)
      .filter((y) => (last === undefined ? y >= shipBox.y - 60 : y < last && y >= last - 9 * 3))
      .sort((a, b) => b - a)[0];
    if (next !== undefined) heights.push(next);
  }
  assert.ok(heights.length >= 3,
    `no bullet flying up from the ship in the ${framesToSee} frames after Space: bullets seen at the heights ${heights.join(', ')}`);
}

before(async () => {
  lengths = soundLengths(join(nativeBuild, 'data'));
  scratch = mkdtempSync(join(tmpdir(), 'quarvex-web-play-'));
  references = drawNative('reference', seededTable);
  background = references.background;
  facings = shipFacings(references.ships, shipBox);
  thrustShips = spriteFrames(references.thrustships, shipBox.w);
  server = await serveDirectory(webBuild);
  browser = await launchBrowser();
  page = await openPage(browser, server.url, log);
});

after(async () => {
  await browser?.close();
  await server?.close();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

step('the page draws the menu as the native game does, with audio waiting for a key', async () => {
  // The start layer stands over the menu; the canvas under it is the game's.
  await waitForCanvas(page, 'the menu', menuShown);
  assert.equal(await audioState(page), 'suspended', 'Web Audio runs before the player pressed anything');
  // A headless browser has no gamepad: the empty slots it lists are none.
  const lines = await consoleLines(page);
  assert.ok(lines.includes('Joysticks found: 0'),
    `the joystick count is wrong: ${lines.filter((line) => line.startsWith('Joysticks')).join(' ')}`);
});

step('the table written to the browser is read by the next visit, and shown by a held H', async () => {
  await writePlayerFile(page, tablePath, seededTable);
  await reload();
  await waitForCanvas(page, 'the menu after the reload', menuShown);
  // Each repeat let through would flip between the table and the menu.
  await holdWithRepeats('KeyH', 5);
  await waitForCanvas(page, 'the seeded table', tableShown(references.table));
  // By then the game has read every key sent, however slow the machine.
  await gameFrames(page, 5);
  assert.ok(tableShown(references.table)(await readCanvas(page)).ok, 'the held H went on to other screens');
  assert.equal(await audioState(page), 'running', 'the key press that took the start layer away did not start Web Audio');
  await waitForSound('menumusic', 0);
  await press('KeyX');
  await waitForCanvas(page, 'the menu after any key', menuShown);
});

// The aliens reach the ship's box some 110 frames into the first level: the
// steps that need the ship alone there come first, the pictures before
// play are looked at after them. The game is held there, and goes on a
// frame at a time as the next step looks at each: however slow the
// machine, the aliens are as far from the ship at each look.
step('S starts play: a first frame with the ship and the HUD as natively drawn', async () => {
  const before = count(await startedSounds(), 'gamemusic');
  [firstLevel] = await startGame({ lastOnly: true, hold: true });
  mustHold(hudAtStart(firstLevel), 'the HUD of the first frame');
  const ship = shipFacing(firstLevel);
  assert.ok(ship.facing === startFacing && ship.differing <= shipSlack,
    `the first frame has no ship at its start facing up: its box is nearest facing ${ship.facing} (${ship.differing} pixels differ)`);
  // Solid text is one colour: no shaded edge pixels.
  for (const area of [areas.health, areas.score]) {
    const shaded = shadedPixels(firstLevel, area, white, background);
    assert.ok(shaded <= 2, `${shaded} shaded pixels in the solid HUD text at (${area.x},${area.y})`);
  }
  await waitForSound('gamemusic', before);
});

step('the arrows turn the ship at rest right and left, and thrust it out of its box the way it faces', async () => {
  // No key since S: the ship rests at its start, facing up, and only the
  // arrows can turn or move it.
  log(`the arrows start at the game's frame ${await framesOfPlay(page)}`);
  const inShipBox = { area: shipBox };
  await page.keyboard.down('ArrowRight');
  await waitForCanvas(page, 'the ship turning right', turnedFrom(shipFacing, startFacing, 'right'), inShipBox);
  await page.keyboard.up('ArrowRight');
  await gameFrames(page, 2);
  const turned = shipFacing(
    await waitForCanvas(page, 'the ship after the right turn',
      turnedFrom(shipFacing, startFacing, 'right', { turning: false }), inShipBox));
  await page.keyboard.down('ArrowLeft');
  await waitForCanvas(page, 'the ship turning left', turnedFrom(shipFacing, turned.facing, 'left'), inShipBox);
  await page.keyboard.up('ArrowLeft');
  await gameFrames(page, 2);
  const resting = await readCanvas(page);
  const facing = shipFacing(resting);
  assert.ok(facing.differing <= shipSlack, `no ship at rest after the turns (${facing.differing} pixels off facing ${facing.facing})`);
  const shotsBefore = count(await startedSounds(), 'shot');
  await page.keyboard.down('ArrowUp');
  await keepFrames(page, thrustFrames, nearShip);
  const thrusting = thrustsAlong((await keptFrames(page))
    .map((picture) => findSprite(picture, background, thrustShips, { area: nearShip })), facing.facing, thrustFrames - 4);
  assert.ok(thrusting.ok, `the ship is not seen thrusting the way it faces, frame by frame: ${thrusting.detail}`);
  // Still in play: a game that has ended leaves the box empty too. The box
  // left empty, or, aliens in it by then, the ship found elsewhere (one
  // over it maybe: an alien is nine tenths unlike it).
  await waitForCanvas(page, 'the ship thrusting out of its box', allOf((picture) => {
    const left = objectPixels(picture, shipBox);
    const ship = findSprite(picture, background, thrustShips);
    const out = ship.x >= shipBox.x + shipBox.w || ship.x + shipBox.w <= shipBox.x ||
      ship.y >= shipBox.y + shipBox.h || ship.y + shipBox.h <= shipBox.y;
    return {
      ok: left <= 40 || (ship.differing <= ship.of / 3 && out),
      detail: `${left} object pixels in the ship's box; the thrusting ship is nearest facing ${ship.frame} ` +
        `at (${ship.x},${ship.y}), ${ship.differing} of ${ship.of} pixels off`,
    };
  }, hudShown));
  await page.keyboard.up('ArrowUp');
  assert.equal(count(await startedSounds(), 'shot'), shotsBefore, 'a shot was fired: its recoil moved the ship');
  // The aliens first reach the ship's box about 110 frames into this level.
  log(`the arrows took the game to its frame ${await framesOfPlay(page)}`);
  await releaseFrames(page);
});

step('the level splash came before that first frame of play', async () => {
  const pictures = await picturesUntilPlay(page);
  assert.equal(differingPixels(pictures.at(-1), firstLevel, whole, 0), 0, 'the pictures kept are not that start\'s');
  const splashes = pictures.slice(0, -1).map(splashShown);
  assert.ok(splashes.some((result) => result.ok),
    `no level splash among the ${splashes.length} pictures before play: ${splashes.map((r) => r.detail).join('; ')}`);
});

step('P pauses once however long it is held, and P again resumes', async () => {
  const paused = await pauseWith(() => holdWithRepeats('KeyP', 5));
  await gameFrames(page, 30);
  const later = await readCanvas(page);
  assert.equal(differingPixels(paused, later, whole, 0), 0, 'the screen moved while paused');
  await resumeFrom(paused);
});

step('F repaints the whole screen as it was', async () => {
  // In a pause nothing else draws: only F can mend a canvas painted over.
  const paused = await pauseWith(() => press('KeyP'));
  await inPage(page, ([red, green, blue]) => {
    const context = document.getElementById('canvas').getContext('2d');
    context.save();
    context.fillStyle = `rgb(${red},${green},${blue})`;
    context.fillRect(0, 0, context.canvas.width, context.canvas.height);
    context.restore();
  }, damage);
  const painted = await readCanvas(page);
  assert.deepEqual(painted.pixel(320, 240), damage, 'the test could not paint over the canvas');
  await press('KeyF');
  await waitForCanvas(page, 'the paused picture repainted after F', (picture) => {
    const differing = differingPixels(picture, paused, whole, 0);
    if (differing > repaintSlack) return { ok: false, detail: `${differing} pixels differ from the paused picture` };
    return hudShown(picture);
  });
  await resumeFrom(paused);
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
  // GAME OVER stays for three seconds, the high-score message under it for
  // the last two: looks at the two texts' rectangle alone, quick to hand
  // over, find them together however loaded the machine.
  const gameOverTexts = { x: 120, y: 180, w: 400, h: 150 };
  await waitForCanvas(page, 'GAME OVER and the high-score message', allOf(
    (picture) => textMatches(picture, references.gameover, areas.gameOver, white),
    (picture) => textMatches(picture, references.gameover, areas.highScore, white)),
  { timeoutMs: 300000, gapFrames: 5, area: gameOverTexts });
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
  const deadline = deadlineIn(30000);
  while ((await storedInBrowser(page, tablePath)) !== saved) {
    if (deadline.passed()) throw new Error('IndexedDB never held the table the game saved');
    await browserFrames(page, 1);
  }
  await reload();
  await waitForCanvas(page, 'the menu after the reload', menuShown);
  assert.equal(await readGameFile(page, tablePath), saved, 'the table read back differs from the one saved');
  const backupMode = await inPage(page, (file) => FS.stat(file).mode, backup);
  assert.equal(backupMode & readableByAll, readableByAll, `the backup was made with mode ${(backupMode & 0o777).toString(8)}`);
  const native = drawNative('reference-after', saved);
  await press('KeyH');
  await waitForCanvas(page, 'the table with the new score', tableShown(native.table));
});

step('a new load draws the same first level, and Space fires a shot from the ship at its start', async () => {
  await press('KeyX');
  await waitForCanvas(page, 'the menu after any key', menuShown);
  // Held again, so that the shot is fired before the aliens come, however
  // slow the machine.
  const first = (await startGame({ hold: true })).at(-1);
  const aliens = objectPixels(firstLevel, field) - objectPixels(firstLevel, shipBox);
  assert.ok(aliens >= aliensAtLeast, `the first level shows only ${aliens} pixels of aliens`);
  const differing = differingPixels(first, firstLevel, whole, 0);
  assert.equal(differing, 0, `the first frame of play differs from the last load's in ${differing} pixels`);

  const shotsBefore = count(await startedSounds(), 'shot');
  await fireAndSeeBulletFlyUp();
  await waitForSound('shot', shotsBefore);
  if (engine === 'chromium') await (await page.$('canvas')).screenshot({ path: join(webBuild, 'screenshot-play.png') });
  await releaseFrames(page);
  await press('KeyQ');
  await waitForCanvas(page, 'the menu after Q', menuShown);
});

step('Q at the menu ends the game, saving the table on the way out', async () => {
  const table = await readGameFile(page, tablePath);
  await press('KeyX');
  await waitForCanvas(page, 'the menu after any key', menuShown);
  await press('KeyQ');
  await waitInPage(page, 'the page to say the game ended',
    () => document.getElementById('status').textContent.includes('ended'));
  assert.ok((await consoleLines(page)).includes('SDL_Quit called (and ignored)'), 'the game did not run its exit');
  assert.equal(await readGameFile(page, tablePath), table, 'the table saved at exit differs');
  const playerFiles = await inPage(page, (link) => FS.readdir(FS.readlink(link).replace(/[^/]*$/, '')), tablePath);
  assert.ok(!playerFiles.some((name) => name.endsWith('.tmp')), `a save was cut short: ${playerFiles.join(' ')}`);
  const exitDeadline = deadlineIn(30000);
  while ((await storedInBrowser(page, tablePath)) !== table) {
    if (exitDeadline.passed()) throw new Error('IndexedDB lost the table at exit');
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

step('the console has only the game\'s own lines, over every load', async () => {
  assert.deepEqual(await strayConsoleLines(page), [], 'the console has lines the game did not print');
});
