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
    const thrustFrames = spriteFrames(native.thrustships, shipBox.w);
    const soundCount = async (page, read, sound) => namesOf(await read(page), lengths).filter((n) => n === sound).length;
    return {
      background: native.background,
      objectPixels: (picture, area) => differingPixels(picture, native.background, area, 40),
      shipFacing: (picture) => nearestFacing(picture, facings, shipBox),
      thrustingShip: (picture) => findSprite(picture, native.background, thrustFrames),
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

// The ship's facings are 6 degrees apart, counted counter-clockwise from
// pointing right: a left turn raises the facing, a right one lowers it.
const facingCount = 60;

// The facings turned from `from` to `to` the short way round: above zero
// to the left, below to the right.
export function turnedBy(from, to) {
  return ((to - from + facingCount * 1.5) % facingCount) - facingCount / 2;
}

// A check for waitForCanvas: the ship in its box turned `way` ('left' or
// 'right') from the facing `from`, whoever found the facing. A held key
// turns the ship a facing a frame, all the way round in 60: while `turning`,
// only the first quarter turn tells the way, and the ship seen in the first
// quarter the other way fails the check at once.
const quarterTurn = 15;
export const turnedFrom = (findFacing, from, way, { turning = true } = {}) => (picture) => {
  const seen = findFacing(picture);
  const turned = turnedBy(from, seen.facing) * (way === 'left' ? 1 : -1);
  const detail = `the ship's box is nearest facing ${seen.facing} (${seen.differing} pixels differ), ` +
    `${Math.abs(turned)} facings ${turned > 0 ? way : 'the other way'} from ${from}`;
  if (seen.differing > shipSlack) return { ok: false, detail };
  if (turning && turned < 0 && turned >= -quarterTurn) throw new Error(`the ship turned the wrong way: ${detail}`);
  return { ok: turned > 0 && (!turning || turned <= quarterTurn), detail };
};

// Whether the ship, found in successive frames (findSprite on the thrusting
// ship's frames), is drawn thrusting at the facing `facing` from the first
// frame the key reached the game on, at least `atLeast` frames, and goes
// the way it faces, as thrust takes it; a shot's recoil pushes it the other
// way, undrawn by the flame.
export function thrustsAlong(seen, facing, atLeast) {
  const radians = (facing * 6 * Math.PI) / 180;
  const along = (a, b) => (b.x - a.x) * Math.cos(radians) - (b.y - a.y) * Math.sin(radians);
  const across = (a, b) => Math.abs((b.x - a.x) * Math.sin(radians) + (b.y - a.y) * Math.cos(radians));
  const described = seen.map(({ frame, x, y, differing, of }) => `facing ${frame} at (${x},${y}), ${differing} of ${of} pixels off`);
  const drawn = (ship) => ship.frame === facing && ship.differing <= ship.of / 20;
  const thrusting = seen.slice(Math.max(0, seen.findIndex(drawn)));
  const steps = thrusting.slice(1).map((ship, i) => ({ along: along(thrusting[i], ship), across: across(thrusting[i], ship) }));
  const total = steps.reduce((sum, step) => sum + step.along, 0);
  return {
    ok: thrusting.length >= atLeast && thrusting.every(drawn) &&
      steps.every((step) => step.along >= 0 && step.across <= step.along + 1) && total >= 2,
    detail: described.join('; '),
  };
}

// The small things in `area` that are not the background's: each group of
// touching object pixels no larger than `size` on a side, by its box.
export function smallObjects(picture, background, area, size) {
  const at = (x, y) => (y - area.y) * area.w + x - area.x;
  const object = new Uint8Array(area.w * area.h);
  for (let y = area.y; y < area.y + area.h; y++) {
    for (let x = area.x; x < area.x + area.w; x++) {
      const seen = picture.pixel(x, y), under = background.pixel(x, y);
      object[at(x, y)] = seen.some((value, channel) => Math.abs(value - under[channel]) > 40) ? 1 : 0;
    }
  }
  const found = [];
  for (let y = area.y; y < area.y + area.h; y++) {
    for (let x = area.x; x < area.x + area.w; x++) {
      if (object[at(x, y)] !== 1) continue;
      const box = { left: x, right: x, top: y, bottom: y, count: 0 };
      const queue = [[x, y]];
      object[at(x, y)] = 2;
      while (queue.length > 0) {
        const [px, py] = queue.pop();
        box.count++;
        box.left = Math.min(box.left, px); box.right = Math.max(box.right, px);
        box.top = Math.min(box.top, py); box.bottom = Math.max(box.bottom, py);
        for (const [nx, ny] of [[px + 1, py], [px - 1, py], [px, py + 1], [px, py - 1]]) {
          if (nx >= area.x && nx < area.x + area.w && ny >= area.y && ny < area.y + area.h && object[at(nx, ny)] === 1) {
            object[at(nx, ny)] = 2;
            queue.push([nx, ny]);
          }
        }
      }
      const w = box.right - box.left + 1, h = box.bottom - box.top + 1;
      if (w <= size && h <= size) found.push({ x: box.left, y: box.top, w, h, count: box.count });
    }
  }
  return found;
}

// A strip of sprite frames on black, as the frame's own pixels (black is the
// colour key): for each frame, [x, y, r, g, b] of every pixel it draws.
export function spriteFrames(strip, side) {
  return Array.from({ length: strip.width / side }, (_, frame) => {
    const pixels = [];
    for (let y = 0; y < side; y++) {
      for (let x = 0; x < side; x++) {
        const [r, g, b] = strip.pixel(frame * side + x, y);
        if (r + g + b > 0) pixels.push([x, y, r, g, b]);
      }
    }
    return pixels;
  });
}

// The sprite of `frames` on the field of a whole picture: each group of
// object pixels the size of one is tried at every place near it and every
// frame. The best: its frame, its box's corner, and how many of the frame's
// pixels the picture does not show there (of `of`).
// `area` is where to look, the whole screen unless told: a ship thrust hard
// enough is pinned at an edge, over a HUD band.
export function findSprite(picture, background, frames, { reach = 12, area = null } = {}) {
  const bounds = area ?? { x: 0, y: 0, w: 640, h: 480 };
  let best = { frame: -1, differing: Infinity, of: 0 };
  for (const group of smallObjects(picture, background, bounds, 64).filter((object) => object.count >= 100)) {
    const cx = Math.round(group.x + group.w / 2) - 20, cy = Math.round(group.y + group.h / 2) - 20;
    for (let y = cy - reach; y <= cy + reach; y++) {
      for (let x = cx - reach; x <= cx + reach; x++) {
        if (x < bounds.x || y < bounds.y || x + 40 > bounds.x + bounds.w || y + 40 > bounds.y + bounds.h) continue;
        frames.forEach((pixels, frame) => {
          let differing = 0;
          for (const [px, py, r, g, b] of pixels) {
            const [sr, sg, sb] = picture.pixel(x + px, y + py);
            if (Math.abs(sr - r) > 8 || Math.abs(sg - g) > 8 || Math.abs(sb - b) > 8) {
              if (++differing >= best.differing) return;
            }
          }
          best = { frame, x, y, differing, of: pixels.length };
        });
      }
    }
  }
  return best;
}
