// The native game's own screens, drawn by web_reference_screens in the
// native build, for the browser's to be compared with.
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { readBmp } from './images.mjs';

export function drawNativeScreens(nativeBuild, dir, table) {
  mkdirSync(dir, { recursive: true });
  const tableFile = join(dir, 'table.scores');
  writeFileSync(tableFile, table);
  execFileSync(join(nativeBuild, 'tests', 'web_reference_screens'), [dir, tableFile], {
    env: { ...process.env, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy' },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  const screens = {};
  for (const screen of ['background', 'menu', 'splash', 'play', 'ships', 'gameover', 'table']) {
    screens[screen] = readBmp(join(dir, `${screen}.bmp`));
  }
  return screens;
}
