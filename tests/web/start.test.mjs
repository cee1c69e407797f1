// A start that explains itself: the download's progress in bytes and
// percent, then the menu under a layer inviting the player to press a key or
// tap; that first input starts Web Audio and the menu music, and the game
// never sees it.
//
// Usage: node start.test.mjs <web build dir> <native build dir>
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join, resolve } from 'node:path';

import { serveDirectory } from './lib/server.mjs';
import {
  launchBrowser, openPage, inPage, readCanvas, menuDrawn, gameFrames, waitForCanvas, browserFrames, deadlineIn,
  audioStarts, audioState, startLayerText, invitation,
} from './lib/game.mjs';
import { differingPixels, whole } from './lib/images.mjs';
import { soundLengths, namesOf } from './lib/sounds.mjs';

const [webBuild, nativeBuild] = process.argv.slice(2).map((dir) => resolve(dir));
if (!webBuild || !nativeBuild) {
  console.error('usage: node start.test.mjs <web build dir> <native build dir>');
  process.exit(2);
}

// Slow enough that the data's download reports its progress on the way, a
// second or so in all.
const bytesPerSecond = 4e6;
const log = (line) => console.log(`# ${line}`);
let server, browser, lengths;

before(async () => {
  lengths = soundLengths(join(nativeBuild, 'data'));
  server = await serveDirectory(webBuild);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// Every text the progress line showed, from the page's first script on.
function recordProgress() {
  window.progressSeen = [];
  new MutationObserver(() => {
    const line = document.getElementById('loaded');
    const text = line ? line.textContent : '';
    if (text && text !== window.progressSeen.at(-1)) window.progressSeen.push(text);
  }).observe(document, { subtree: true, childList: true, characterData: true });
}

// A press of S on a desktop, its download slowed; a tap on a phone.
const firstInputs = [
  {
    how: 'a key', viewport: { width: 1280, height: 800 }, bytesPerSecond, act: (page) => page.keyboard.press('KeyS'),
  },
  {
    how: 'a tap',
    viewport: { width: 844, height: 390, isMobile: true, hasTouch: true },
    bytesPerSecond: 0,
    act: (page) => page.touchscreen.tap(422, 150),
  },
];

for (const { how, viewport, bytesPerSecond: pace, act } of firstInputs) {
  test(`the download's progress, then the menu under the layer; ${how} only starts the audio`, async () => {
    const opened = await openPage(browser, server.url, log, { viewport, bytesPerSecond: pace, beforeLoad: recordProgress });
    try {
      await menuDrawn(opened);
      const seen = await inPage(opened, () => window.progressSeen);
      log(`progress shown: ${seen.join(' | ')}`);
      const partway = seen.map((text) => /^(\d+\.\d) of (\d+\.\d) MB \((\d+)%\)$/.exec(text))
        .filter((match) => match && Number(match[3]) > 0 && Number(match[3]) < 100);
      if (pace > 0) assert.ok(partway.length > 0, `no progress in bytes and percent on the way: ${seen.join(' | ')}`);
      assert.equal(await startLayerText(opened), invitation, 'the layer does not invite the player');
      assert.equal(await audioState(opened), 'suspended', 'Web Audio runs before the player did anything');

      const menu = await readCanvas(opened);
      await act(opened);
      const deadline = deadlineIn(30000);
      while ((await audioState(opened)) !== 'running') {
        if (deadline.passed()) throw new Error(`${how} did not start Web Audio`);
        await browserFrames(opened, 1);
      }
      assert.equal(await startLayerText(opened), null, `the layer stays after ${how}`);
      const musicDeadline = deadlineIn(30000);
      for (;;) {
        const names = namesOf(await audioStarts(opened), lengths);
        // Started while the audio was held, or since: it plays now.
        if (names.includes('menumusic')) break;
        if (musicDeadline.passed()) throw new Error('no menu music after the first input');
        await browserFrames(opened, 1);
      }
      // By then the game has read whatever reached it.
      await gameFrames(opened, 10);
      const after = await readCanvas(opened);
      assert.equal(differingPixels(after, menu, whole, 0), 0, `the game saw ${how} that took the layer away`);

      // The next S is the game's: the menu gives way to the level's splash.
      await opened.keyboard.press('KeyS');
      await waitForCanvas(opened, 'the game starting on the next S',
        (picture) => differingPixels(picture, menu, whole, 0) > 0);
    } finally {
      await opened.close();
    }
  });
}
