// A gamepad that shows only after the game has counted its joysticks, as
// browsers show one once a button is pressed on the page: its Start starts a
// game from the menu, and it plays as the native joystick does (the stick
// and the d-pad turn and thrust, button 0 fires, button 3 jumps); Start
// pauses and resumes. The pad is a stand-in for navigator.getGamepads().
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
import { shipBox, shipSlack, nativeGame, holdsStill } from './lib/ship.mjs';

const [webBuild, nativeBuild] = process.argv.slice(2).map((dir) => resolve(dir));
if (!webBuild || !nativeBuild) {
  console.error('usage: node gamepad.test.mjs <web build dir> <native build dir>');
  process.exit(2);
}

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

// Each way to turn: the ship, still in its box, at another facing.
const turns = [
  { how: 'the stick', hold: () => padAxis(0, 1), release: () => padAxis(0, 0) },
  { how: 'the d-pad', hold: () => padButton(button.left, true), release: () => padButton(button.left, false) },
];
for (const { how, hold, release } of turns) {
  test(`${how} turns the ship at rest`, async () => {
    // The last turn's release has reached the game.
    await gameFrames(page, 3);
    const before = shipFacing(await readCanvas(page, shipBox));
    assert.ok(before.differing <= shipSlack, `no ship in its box (${before.differing} pixels off facing ${before.facing})`);
    await hold();
    await waitForCanvas(page, `the ship turning by ${how}`, (picture) => {
      const now = shipFacing(picture);
      return {
        ok: now.differing <= shipSlack && now.facing !== before.facing,
        detail: `the ship's box is nearest facing ${now.facing} (${now.differing} pixels differ), ${before.facing} before`,
      };
    }, { area: shipBox });
    await release();
  });
}

// The ship faces wherever the turns left it: the shot is heard.
test('button 0 fires', async () => {
  const shotsBefore = await count(audioStarts, 'shot');
  await tapButton(button.fire);
  await waitForSound(audioStarts, 'shot', shotsBefore, 'button 0 fired no shot');
});

test('button 3 jumps the ship out of its box', async () => {
  await tapButton(button.jump);
  await waitForCanvas(page, 'the ship gone from its box', (picture) => {
    const left = native.objectPixels(picture, shipBox);
    return { ok: left <= 40, detail: `${left} object pixels still in the ship's box` };
  }, { area: shipBox });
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
