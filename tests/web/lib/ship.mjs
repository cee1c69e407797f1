// What the tests that play the browser version by other inputs than keys
// (a pad, fingers) share: the ship at a level's start compared with the
// native game's facings, the objects on the native background, the sounds
// told apart by their lengths, and a pause that holds the picture.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { readCanvas, browserFrames, gameFrames, deadlineIn } from './game.mjs';
import { differingPixels, whole } from './images.mjs';
import { soundLengths, namesOf } from './sounds.mjs';
import { drawNativeScreens, shipFacings, nearestFacing } from './native.mjs';

// The ship's box at a level's start.
export const shipBox = { x: 320, y: 240, w: 40, h: 40 };
// The ship is the native one at a facing when this few pixels of its box
// differ from it.
export const shipSlack = 8;

// The native screens of `nativeBuild`, drawn into a scratch directory of the
// test `name` (taken away by `remove`).
export function nativeGame(nativeBuild, name) {
  const lengths = soundLengths(join(nativeBuild, 'data'));
  const scratch = mkdtempSync(join(tmpdir(), `quarvex-web-${name}-`));
  try {
    const native = drawNativeScreens(nativeBuild, scratch, '');
    const facings = shipFacings(native.ships, shipBox);
    const soundCount = async (page, read, sound) => namesOf(await read(page), lengths).filter((n) => n === sound).length;
    return {
      objectPixels: (picture, area) => differingPixels(picture, native.background, area, 40),
      shipFacing: (picture) => nearestFacing(picture, facings, shipBox),
      soundCount,
      // Waits until `read` (audioStarts or audioStops) has more of `sound`
      // than `before`; throws `what` when it never does.
      waitForSound: async (page, read, sound, before, what) => {
        const deadline = deadlineIn(30000);
        while ((await soundCount(page, read, sound)) === before) {
          if (deadline.passed()) throw new Error(what);
          await browserFrames(page, 1);
        }
      },
      remove: () => rmSync(scratch, { recursive: true, force: true }),
    };
  } catch (error) {
    rmSync(scratch, { recursive: true, force: true });
    throw error;
  }
}

// In a pause the picture holds over twenty of the game's waits; the picture.
export async function holdsStill(page) {
  await browserFrames(page, 2);
  const paused = await readCanvas(page);
  await gameFrames(page, 20);
  assert.equal(differingPixels(await readCanvas(page), paused, whole, 0), 0, 'the game went on in the pause');
  return paused;
}
