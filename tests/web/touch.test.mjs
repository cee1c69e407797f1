// Touch controls on a phone, in landscape and in portrait: the whole
// picture visible, no control over it; Start starts a game; turn and thrust
// held while a third finger taps fire (several touch points at once, through
// the DevTools protocol) turn, move and fire the ship, and go on turning and
// thrusting it once the third is lifted; the pause control
// pauses and resumes. A desktop page shows none. The landscape phone's page
// is left in the web build dir as screenshot-phone.png.
//
// Usage: node touch.test.mjs <web build dir> <native build dir>
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join, resolve } from 'node:path';

import { serveDirectory } from './lib/server.mjs';
import {
  launchBrowser, openPage, inPage, waitForCanvas, browserFrames, recordUntilPlay, picturesUntilPlay, releaseFrames,
  deadlineIn, audioStarts, audioStops, menuDrawn, gameFrames, invitation, nextFrames,
} from './lib/game.mjs';
import { differingPixels, whole } from './lib/images.mjs';
import { shipBox, shipSlack, nativeGame, holdsStill, turnedFrom, turnedBy } from './lib/ship.mjs';

const [webBuild, nativeBuild] = process.argv.slice(2).map((dir) => resolve(dir));
if (!webBuild || !nativeBuild) {
  console.error('usage: node touch.test.mjs <web build dir> <native build dir>');
  process.exit(2);
}

const startFacing = 15;
const log = (line) => console.log(`# ${line}`);
let server, browser, native;

before(async () => {
  native = nativeGame(nativeBuild, 'touch');
  server = await serveDirectory(webBuild);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.close();
  native?.remove();
});

const shipFacing = (picture) => native.shipFacing(picture);

// The canvas's box and each control shown, by its label, on the page.
async function layout(page) {
  return inPage(page, () => {
    const rect = (element) => {
      const box = element.getBoundingClientRect();
      return { x: box.x, y: box.y, w: box.width, h: box.height };
    };
    const controls = {};
    for (const control of document.querySelectorAll('.pad button')) {
      const box = rect(control);
      if (box.w > 0 && box.h > 0) controls[control.getAttribute('aria-label') ?? control.textContent] = box;
    }
    return {
      canvas: rect(document.getElementById('canvas')),
      controls,
      window: { w: window.innerWidth, h: window.innerHeight },
    };
  });
}

const overlap = (a, b) => a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
const centre = (box) => ({ x: box.x + box.w / 2, y: box.y + box.h / 2 });

// Waits until the controls of `names` all show, and none covers the picture,
// which is whole in the window.
async function controlsShown(page, names) {
  const deadline = deadlineIn(30000);
  for (;;) {
    const seen = await layout(page);
    const missing = names.filter((name) => !seen.controls[name]);
    if (missing.length === 0) {
      const { canvas } = seen;
      assert.ok(canvas.x >= 0 && canvas.y >= 0 && canvas.x + canvas.w <= seen.window.w && canvas.y + canvas.h <= seen.window.h,
        `the picture is not all in the window: ${JSON.stringify(seen)}`);
      for (const [name, box] of Object.entries(seen.controls)) {
        assert.ok(!overlap(box, canvas), `${name} covers the picture: ${JSON.stringify(box)} over ${JSON.stringify(canvas)}`);
      }
      return seen.controls;
    }
    if (deadline.passed()) throw new Error(`no control ${missing.join(', ')}: ${JSON.stringify(seen.controls)}`);
    await browserFrames(page, 1);
  }
}

// Fingers on the screen, all at once: a touchStart names every finger down
// (those already down as they are), a touchEnd the fingers lifted.
async function touch(session, type, points) {
  await session.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map(({ x, y }, id) => ({ x, y, id: points[id].id ?? id, radiusX: 4, radiusY: 4, force: 1 })),
  });
}

const count = (page, read, name) => native.soundCount(page, read, name);

// Every layout shift that moved the picture, from the page's first paint on.
function watchPictureShifts() {
  window.pictureShifts = [];
  new PerformanceObserver((list) => list.getEntries().forEach((shift) => {
    const moved = shift.sources.filter((source) => source.node && source.node.id === 'canvas');
    moved.forEach(({ previousRect: was, currentRect: is }) =>
      window.pictureShifts.push(`at ${Math.round(shift.startTime)} ms from ${was.x},${was.y} to ${is.x},${is.y}`));
  })).observe({ type: 'layout-shift', buffered: true });
}

const phones = [
  { name: 'landscape', viewport: { width: 844, height: 390, isMobile: true, hasTouch: true } },
  { name: 'portrait', viewport: { width: 390, height: 844, isMobile: true, hasTouch: true } },
];
for (const { name, viewport } of phones) {
  test(`a phone in ${name}: Start, then turn and thrust held while fire is tapped, and pause`, async () => {
    const page = await openPage(browser, server.url, log, { viewport, beforeLoad: watchPictureShifts });
    try {
      const session = await page.createCDPSession();
      await page.waitForFunction((text) => document.getElementById('layerText').textContent === text,
        { timeout: 60000, polling: 100 }, invitation);
      await page.touchscreen.tap(viewport.width / 2, viewport.height / 3);
      await menuDrawn(page);
      const menuControls = await controlsShown(page, ['Start']);
      // The menu's controls take the room kept for them: the picture stays put.
      assert.deepEqual(await inPage(page, () => window.pictureShifts), [], 'the picture moved as the page loaded');
      // Held on the first frame of play, the game goes on a frame at a time
      // as the test looks at each, so the aliens are as far from the ship
      // at each look however slow the machine.
      await recordUntilPlay(page, { hold: true });
      await page.touchscreen.tap(centre(menuControls.Start).x, centre(menuControls.Start).y);
      const first = (await picturesUntilPlay(page)).at(-1);
      assert.equal(shipFacing(first).facing, startFacing, 'no ship at its start');
      const controls = await controlsShown(page, ['Turn left', 'Turn right', 'Thrust', 'Fire', 'Hyperspace', 'Pause']);
      if (name === 'landscape') await page.screenshot({ path: join(webBuild, 'screenshot-phone.png') });

      const left = { ...centre(controls['Turn left']), id: 1 };
      const thrust = { ...centre(controls.Thrust), id: 2 };
      const fire = { ...centre(controls.Fire), id: 3 };
      await touch(session, 'touchStart', [left]);
      await waitForCanvas(page, 'the ship turning left', turnedFrom(shipFacing, startFacing, 'left'), { area: shipBox });
      await touch(session, 'touchStart', [left, thrust]);
      await waitForCanvas(page, 'the ship thrusting out of its box', (picture) => {
        const there = native.objectPixels(picture, shipBox);
        return { ok: there <= 40, detail: `${there} object pixels still in the box` };
      }, { area: shipBox });
      const shots = await count(page, audioStarts, 'shot');
      await touch(session, 'touchStart', [left, thrust, fire]);
      await gameFrames(page, 2);
      await touch(session, 'touchEnd', [fire]);
      await native.waitForSound(page, audioStarts, 'shot', shots, 'the third finger fired no shot');
      // The two fingers still down: frame by frame the ship is drawn
      // thrusting, a facing further left each frame.
      const seen = (await nextFrames(page, 4)).map((picture) => native.thrustingShip(picture));
      const described = seen.map(({ frame, x, y, differing, of }) => `facing ${frame} at (${x},${y}), ${differing} of ${of} pixels off`);
      for (const ship of seen) {
        assert.ok(ship.differing <= ship.of / 20, `the ship is not drawn thrusting: ${described.join('; ')}`);
      }
      for (let i = 1; i < seen.length; i++) {
        const turned = turnedBy(seen[i - 1].frame, seen[i].frame);
        assert.ok(turned >= 1 && turned <= 2, `the ship does not turn left frame by frame: ${described.join('; ')}`);
      }
      await touch(session, 'touchEnd', [left, thrust]);
      await releaseFrames(page);

      const stops = await count(page, audioStops, 'gamemusic');
      const pause = centre(controls.Pause);
      await page.touchscreen.tap(pause.x, pause.y);
      await native.waitForSound(page, audioStops, 'gamemusic', stops, 'the pause control did not pause');
      const paused = await holdsStill(page);
      await page.touchscreen.tap(pause.x, pause.y);
      await waitForCanvas(page, 'play going on after the pause control',
        (picture) => differingPixels(picture, paused, whole, 0) > 0);
    } finally {
      await page.close();
    }
  });
}

test('a page with a keyboard and mouse shows no touch control', async () => {
  const page = await openPage(browser, server.url, log, { viewport: { width: 1280, height: 800 } });
  try {
    await page.waitForFunction((text) => document.getElementById('layerText').textContent === text,
      { timeout: 60000, polling: 100 }, invitation);
    await page.keyboard.press('Shift');
    await menuDrawn(page);
    await browserFrames(page, 2);
    const { controls } = await layout(page);
    assert.deepEqual(Object.keys(controls), [], 'touch controls on a desktop');
  } finally {
    await page.close();
  }
});
