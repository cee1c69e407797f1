// A gamepad that shows only after the game has counted its joysticks, as
// browsers show one once a button is pressed on the page: its Start starts a
// game from the menu, and it plays as the native joystick does (the stick
// and the d-pad turn and thrust, button 0 fires, button 3 jumps, and only
// with the hyperspace bonus taken); Start pauses and resumes. The pad is a
// stand-in for navigator.getGamepads().
//
// Usage: node gamepad.test.mjs <web build dir> <native build dir>
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { resolve } from 'node:path';

import { serveDirectory } from './lib/server.mjs';
import {
  launchBrowser, openPage, inPage, readCanvas, waitForCanvas, browserFrames, recordUntilPlay, picturesUntilPlay,
  audioStarts, audioStops, passStartLayer, menuDrawn, gameFrames,
} from './lib/game.mjs';
import { differingPixels, whole } from './lib/images.mjs';
import { shipBox, shipSlack, nativeGame, holdsStill, turnedFrom } from './lib/ship.mjs';

const [webBuild, nativeBuild] = process.argv.slice(2).map((dir) => resolve(dir));
if (!webBuild || !nativeBuild) {
  console.error('usage: node gamepad.test.mjs <web build dir> <native build dir>');
  process.exit(2);
}

// The wall clock whose draws drop a hyperspace bonus onto the ship at its
// start, 41 frames into the first level (the browser's rand(), musl's, from
// the seed time() gives): the ship, left at rest, takes it.
const hyperspaceOnTheShip = 1767227171000;

// The HUD's pure white pixels in the top band: there in play, not after it.
function hudWhite(picture) {
  let white = 0;
  for (let y = 0; y < 30; y++) {
    for (let x = 0; x < 640; x++) {
      const [r, g, b] = picture.pixel(x, y);
      if (r === 255 && g === 255 && b === 255) white++;
    }
  }
  return white;
}
const startFacing = 15;

// The standard mapping's buttons.
const button = { fire: 0, jump: 3, start: 9, up: 12, down: 13, left: 14, right: 15 };

const log = (line) => console.log(`# ${line}`);
let server, browser, page, native;

// A pad with no button pressed and the stick centred, in the first slot,
// once `standInPad.show()` is called; until then the browser lists none.
function standInGamepads() {
  const pad = {
    id: 'stand-in pad', index: 0, connected: true, mapping: 'standard', timestamp: 1,
    axes: [0, 0, 0, 0],
    buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
  };
  let shown = false;
  navigator.getGamepads = () => [shown ? pad : null, null, null, null];
  window.standInPad = {
    show: () => { shown = true; },
    button: (index, down) => {
      pad.buttons[index] = { pressed: down, touched: down, value: down ? 1 : 0 };
      pad.timestamp++;
    },
    axis: (index, value) => {
      pad.axes[index] = value;
      pad.timestamp++;
    },
  };
}

before(async () => {
  native = nativeGame(nativeBuild, 'gamepad');
  server = await serveDirectory(webBuild);
  browser = await launchBrowser();
  page = await openPage(browser, server.url, log, { beforeLoad: standInGamepads });
  await passStartLayer(page);
  await menuDrawn(page);
});

after(async () => {
  await browser?.close();
  await server?.close();
  native?.remove();
});

const padButton = (index, down) => inPage(page, (i, d) => window.standInPad.button(i, d), index, down);
// A button pressed until both the game and the page have looked at the pad
// since, then let go.
async function tapButton(index) {
  await padButton(index, true);
  await gameFrames(page, 2);
  await browserFrames(page, 2);
  await padButton(index, false);
}
const padAxis = (index, value) => inPage(page, (i, v) => window.standInPad.axis(i, v), index, value);
const count = (read, name) => native.soundCount(page, read, name);
const waitForSound = (read, name, before, what) => native.waitForSound(page, read, name, before, what);

test('a pad that shows after the start: its Start in the menu starts a game', async () => {
  assert.ok(page.consoleLines.includes('Joysticks found: 0'), 'the game counted a pad at its start');
  await recordUntilPlay(page);
  await inPage(page, () => window.standInPad.show());
  await tapButton(button.start);
  const first = (await picturesUntilPlay(page)).at(-1);
  const ship = shipFacing(first);
  assert.ok(ship.differing <= shipSlack, `no ship in the first frame (${ship.differing} pixels off facing ${ship.facing})`);
});

const shipFacing = (picture) => native.shipFacing(picture);

// Each way to turn: the ship, still in its box, turned that way.
const turns = [
  { how: 'the stick', way: 'right', hold: () => padAxis(0, 1), release: () => padAxis(0, 0) },
  { how: 'the d-pad', way: 'left', hold: () => padButton(button.left, true), release: () => padButton(button.left, false) },
];
for (const { how, way, hold, release } of turns) {
  test(`${how} turns the ship at rest ${way}`, async () => {
    // The last turn's release has reached the game.
    await gameFrames(page, 3);
    const before = shipFacing(await readCanvas(page, shipBox));
    assert.ok(before.differing <= shipSlack, `no ship in its box (${before.differing} pixels off facing ${before.facing})`);
    await hold();
    await waitForCanvas(page, `the ship turning ${way} by ${how}`, turnedFrom(shipFacing, before.facing, way), { area: shipBox });
    await release();
  });
}

test('button 3 without the hyperspace bonus leaves the ship where it is', async () => {
  await gameFrames(page, 3);
  const before = await readCanvas(page, shipBox);
  const jumpsBefore = await count(audioStarts, 'hypersound');
  await tapButton(button.jump);
  await gameFrames(page, 10);
  assert.equal(await count(audioStarts, 'hyperspace'), 0, 'the ship took a hyperspace bonus: this game has one');
  assert.equal(differingPixels(await readCanvas(page, shipBox), before, shipBox, 0), 0, 'the ship moved');
  assert.equal(await count(audioStarts, 'hypersound'), jumpsBefore, 'a jump was heard');
});

// The ship faces wherever the turns left it: the shot is heard.
test('button 0 fires', async () => {
  const shotsBefore = await count(audioStarts, 'shot');
  await tapButton(button.fire);
  await waitForSound(audioStarts, 'shot', shotsBefore, 'button 0 fired no shot');
});

test('Start pauses play and resumes it', async () => {
  const stopsBefore = await count(audioStops, 'gamemusic');
  await tapButton(button.start);
  await waitForSound(audioStops, 'gamemusic', stopsBefore, 'Start did not pause the game');
  const paused = await holdsStill(page);
  const musicBefore = await count(audioStarts, 'gamemusic');
  await tapButton(button.start);
  await waitForCanvas(page, 'play going on after Start', (picture) => differingPixels(picture, paused, whole, 0) > 0);
  await waitForSound(audioStarts, 'gamemusic', musicBefore, 'Start did not resume the music');
});

// On a page of its own, opened last: the first is hidden behind it, which
// pauses its game.
test('with the hyperspace bonus taken at rest, button 3 jumps the ship out of its box', async () => {
  const other = await openPage(browser, server.url, log, { beforeLoad: standInGamepads, wallClock: hyperspaceOnTheShip });
  try {
    await passStartLayer(other);
    await menuDrawn(other);
    await recordUntilPlay(other);
    await inPage(other, () => window.standInPad.show());
    await inPage(other, (start) => window.standInPad.button(start, true), button.start);
    await gameFrames(other, 2);
    await browserFrames(other, 2);
    await inPage(other, (start) => window.standInPad.button(start, false), button.start);
    await picturesUntilPlay(other);
    await native.waitForSound(other, audioStarts, 'hyperspace', 0, 'the ship at rest took no hyperspace bonus');
    const resting = native.shipFacing(await readCanvas(other, shipBox));
    assert.ok(resting.facing === startFacing && resting.differing <= shipSlack,
      `the ship is not at rest at its start (${resting.differing} pixels off facing ${resting.facing})`);
    // Gone soon after, in play: not taken away by a game over. The page
    // reads the pad once a browser frame, fewer than the game's on a loaded
    // machine.
    const pressedAt = await inPage(other, () => window.gameFrames.finished);
    await inPage(other, (jump) => window.standInPad.button(jump, true), button.jump);
    for (;;) {
      const picture = await readCanvas(other);
      const left = native.objectPixels(picture, shipBox);
      if (left <= 40 && hudWhite(picture) >= 100) break;
      if ((await inPage(other, () => window.gameFrames.finished)) - pressedAt > 40) {
        throw new Error(`the ship is not gone from its box 40 frames after button 3: ${left} object pixels there`);
      }
      await gameFrames(other, 1);
    }
    await inPage(other, (jump) => window.standInPad.button(jump, false), button.jump);
  } finally {
    await other.close();
  }
});
