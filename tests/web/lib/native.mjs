// The native game's own screens, drawn by web_reference_screens in the
// native build, for the browser's to be compared with.
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { readBmp, differingPixels } from './images.mjs';

export function drawNativeScreens(nativeBuild, dir, table) {
  mkdirSync(dir, { recursive: true });
  const tableFile = join(dir, 'table.scores');
  writeFileSync(tableFile, table);
  execFileSync(join(nativeBuild, 'tests', 'web_reference_screens'), [dir, tableFile], {
    env: { ...process.env, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy' },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  const screens = {};
  for (const screen of ['background', 'menu', 'splash', 'play', 'ships', 'thrustships', 'gameover', 'table']) {
    screens[screen] = readBmp(join(dir, `${screen}.bmp`));
  }
  return screens;
}

// The ship at each of its facings, cut from the native strip of them.
export function shipFacings(ships, box) {
  return Array.from({ length: ships.width / box.w },
    (_, facing) => ships.crop({ x: facing * box.w, y: 0, w: box.w, h: box.h }));
}

// The native facing the ship in a picture's box is nearest to, and how many
// pixels differ from it.
export function nearestFacing(picture, facings, box) {
  const seen = picture.crop(box);
  const inBox = { x: 0, y: 0, w: box.w, h: box.h };
  let best = { facing: -1, differing: Infinity };
  facings.forEach((native, facing) => {
    const differing = differingPixels(seen, native, inBox);
    if (differing < best.differing) best = { facing, differing };
  });
  return best;
}
