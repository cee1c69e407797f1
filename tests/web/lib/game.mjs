// The game's page opened in a browser (engine.mjs: chromium, Firefox or
// WebKit), real keys pressed, the real canvas read.
import { Picture } from './images.mjs';
import { engine, chromium, launchBrowser, inPage, newPage, consoleLines, driverTimerDelay } from './engine.mjs';

export { engine, chromium, launchBrowser, inPage, consoleLines };

// The wall clock every page of the game reads, as the native end-to-end
// tests fix theirs: the game seeds its draws from time(), which reads
// Date.now() here, so every load plays the same levels. The game paces
// itself by the browser's monotonic clock, which keeps running.
export const fixedWallClock = Date.UTC(2026, 0, 1);

// The moment `ms` from now, on a clock no change of the computer's time moves.
export function deadlineIn(ms) {
  const at = performance.now() + ms;
  return { passed: () => performance.now() > at };
}

// Every start and stop of a Web Audio source, as the length of what it
// plays, kept in the page for the test to read.
function recordAudioStarts() {
  window.audioStarts = [];
  window.audioStops = [];
  const { start, stop } = AudioBufferSourceNode.prototype;
  AudioBufferSourceNode.prototype.start = function (...args) {
    window.audioStarts.push(this.buffer ? this.buffer.duration : 0);
    return start.apply(this, args);
  };
  AudioBufferSourceNode.prototype.stop = function (...args) {
    window.audioStops.push(this.buffer ? this.buffer.duration : 0);
    return stop.apply(this, args);
  };
}

// A picture's pixels as text that a page can hand back: RGBA in base64.
function definePictureText() {
  window.pictureText = ({ width, height, data }, origin) => {
    let text = '';
    const bytes = new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return { width, height, base64: btoa(text), origin };
  };
}

const fromPictureText = ({ width, height, base64, origin }) =>
  new Picture(width, height, Buffer.from(base64, 'base64'), origin);

function freezeWallClock(instant) {
  Date.now = () => instant;
}

// The game hands the browser its thread back only by setting a timer (its
// delays, its wait for events): in play, one a frame; waiting for a key,
// one a poll. The canvas at that
// moment is a picture the game has finished. Those moments are counted and,
// while recording, each picture unlike the one before is kept, until one has
// the HUD in its top band (pure white text: the starscape has no pure white
// there): the first frame of play, whose count is kept.
//
// Held, the game finishes its frame and waits there: its timer is kept
// until the test lets more frames through (stepFrames), so that how far
// the game gets between two looks of the test is the test's to say, not
// the machine's speed. A driver that sets a timer of its own in the page
// for each script it runs (WebKit's) gives it a delay no game sets,
// `driverDelay`: that one is not the game's.
function watchGameFrames(driverDelay) {
  const hudPixels = 100;
  const frames = window.gameFrames = { finished: 0, recording: false, pictures: [], playFrom: 0 };
  const keep = () => {
    const canvas = document.getElementById('canvas');
    if (!canvas || canvas.width === 0) return;
    const context = canvas.getContext('2d');
    const image = context.getImageData(0, 0, canvas.width, canvas.height);
    const last = frames.pictures[frames.pictures.length - 1];
    const words = new Uint32Array(image.data.buffer);
    if (last && last.width === image.width && words.every((word, i) => word === last.words[i])) return;
    frames.pictures.push({ width: image.width, height: image.height, data: image.data, words });
    const band = context.getImageData(0, 0, canvas.width, 30).data;
    let white = 0;
    for (let i = 0; i < band.length; i += 4) {
      if (band[i] === 255 && band[i + 1] === 255 && band[i + 2] === 255) white++;
    }
    if (white >= hudPixels) {
      frames.recording = false;
      frames.playFrom = frames.finished;
      if (frames.holdAtPlay) {
        frames.held = true;
        frames.passUntil = frames.finished - 1;
      }
    }
  };
  // Kept on demand (nextFrames): each finished picture, whatever it shows.
  frames.keepNext = 0;
  frames.kept = [];
  frames.keepArea = null;
  const keepWhole = () => {
    const canvas = document.getElementById('canvas');
    const { x, y, w, h } = frames.keepArea ?? { x: 0, y: 0, w: canvas.width, h: canvas.height };
    const picture = canvas.getContext('2d').getImageData(x, y, w, h);
    picture.origin = { x, y };
    frames.kept.push(picture);
    frames.keepNext--;
  };
  const setTimeoutFirst = window.setTimeout;
  frames.held = false;
  frames.holdAtPlay = false;
  // Held, the timers of the frames up to this one run; later ones wait.
  frames.passUntil = 0;
  frames.waiting = [];
  frames.letThrough = () => {
    for (const args of frames.waiting.splice(0)) setTimeoutFirst.apply(window, args);
  };
  window.setTimeout = function (...args) {
    if (driverDelay !== null && args[1] === driverDelay) return setTimeoutFirst.apply(this, args);
    frames.finished++;
    if (frames.keepNext > 0) keepWhole();
    if (frames.recording) keep();
    if (frames.held && frames.finished > frames.passUntil) {
      frames.waiting.push(args);
      return 0;
    }
    return setTimeoutFirst.apply(this, args);
  };
}

// Pages of the game see the fixed wall clock from their first script on.
export async function fixWallClock(page) {
  await page.evaluateOnNewDocument(freezeWallClock, fixedWallClock);
}

// `viewport` is the window's size in CSS pixels, with `isMobile` and
// `hasTouch` for a phone's; `bytesPerSecond` slows the page's downloads to
// that pace; `beforeLoad` runs in the page before its own scripts.
// `wallClock` is another fixed instant, for a test that wants other draws.
export async function openPage(browser, url, log,
  { viewport = null, bytesPerSecond = 0, beforeLoad = null, wallClock = fixedWallClock } = {}) {
  const page = await newPage(browser, log, {
    viewport,
    bytesPerSecond,
    beforeLoad: [
      [freezeWallClock, wallClock], [recordAudioStarts], [definePictureText], [watchGameFrames, driverTimerDelay],
      ...(beforeLoad ? [[beforeLoad]] : []),
    ],
  });
  await page.goto(url);
  return page;
}

// The canvas as the game left it at its last yield to the browser: all of
// it, or only the rectangle `area` (quicker to hand over).
export async function readCanvas(page, area = null) {
  return fromPictureText(await inPage(page, (rect) => {
    const canvas = document.getElementById('canvas');
    const { x, y, w, h } = rect ?? { x: 0, y: 0, w: canvas.width, h: canvas.height };
    return window.pictureText(canvas.getContext('2d').getImageData(x, y, w, h), { x, y });
  }, area));
}

// The frames the game has finished since its first frame of play, that one
// included (watchGameFrames).
export async function framesOfPlay(page) {
  return inPage(page, () => window.gameFrames.finished - window.gameFrames.playFrom + 1);
}

// Waits until the game has finished `count` more frames, or polls while it
// waits for a key (watchGameFrames): a key sent before is then handled,
// whatever the load.
export async function gameFrames(page, count) {
  if (await framesHeld(page)) {
    await stepFrames(page, count);
    return;
  }
  const from = await inPage(page, () => window.gameFrames.finished);
  const deadline = deadlineIn(60000);
  while ((await inPage(page, () => window.gameFrames.finished)) < from + count) {
    if (deadline.passed()) throw new Error(`the game did not finish ${count} frames`);
    await browserFrames(page, 1);
  }
}

// Starts keeping the game's finished pictures (watchGameFrames), to be
// taken by picturesUntilPlay once the game has drawn its first play frame;
// with `hold`, the game is held on that frame (stepFrames, releaseFrames).
export async function recordUntilPlay(page, { hold = false } = {}) {
  await inPage(page, (holdAtPlay) => {
    window.gameFrames.pictures = [];
    window.gameFrames.recording = true;
    window.gameFrames.holdAtPlay = holdAtPlay;
  }, hold);
}

async function framesHeld(page) {
  return inPage(page, () => window.gameFrames.held);
}

// Lets the held game finish `count` more frames, and holds it again at the
// end of the last: keys sent before are read in the first of them.
export async function stepFrames(page, count) {
  if (count <= 0) return;
  const target = await inPage(page, (n) => {
    const frames = window.gameFrames;
    const at = frames.finished;
    frames.passUntil = at + n - 1;
    frames.letThrough();
    return at + n;
  }, count);
  const deadline = deadlineIn(60000);
  while ((await inPage(page, () => window.gameFrames.finished)) < target) {
    if (deadline.passed()) throw new Error(`the game did not finish ${count} frames`);
    await browserFrames(page, 1);
  }
}

// The game runs on at its own pace again.
export async function releaseFrames(page) {
  await inPage(page, () => {
    const frames = window.gameFrames;
    frames.held = false;
    frames.holdAtPlay = false;
    frames.letThrough();
  });
}

// Every picture the game finished since recordUntilPlay, oldest first; the
// last is the first frame of play. With `lastOnly`, that one alone: quick
// to hand over, while the game plays on (the others stay in the page until
// the next recordUntilPlay).
export async function picturesUntilPlay(page, timeoutMs = 60000, { lastOnly = false } = {}) {
  const deadline = deadlineIn(timeoutMs);
  while (await inPage(page, () => window.gameFrames.recording)) {
    if (deadline.passed()) throw new Error('the game drew no play frame');
    await browserFrames(page, 1);
  }
  const pictures = await inPage(page, (last) => window.gameFrames.pictures.slice(last ? -1 : 0)
    .map((picture) => window.pictureText(picture)), lastOnly);
  return pictures.map(fromPictureText);
}

// From now on, the next `count` pictures the game finishes (or their
// rectangle `area`), in order, each as the game left it at the end of its
// frame: frame by frame, however slowly the test reads them (keptFrames).
export async function keepFrames(page, count, area = null) {
  await inPage(page, (n, rect) => {
    window.gameFrames.kept = [];
    window.gameFrames.keepArea = rect;
    window.gameFrames.keepNext = n;
  }, count, area);
}

// The pictures keepFrames asked for, once the game has finished them all.
export async function keptFrames(page) {
  if (await framesHeld(page)) await stepFrames(page, await inPage(page, () => window.gameFrames.keepNext));
  const deadline = deadlineIn(60000);
  while ((await inPage(page, () => window.gameFrames.keepNext)) > 0) {
    if (deadline.passed()) throw new Error('the game did not finish the frames to keep');
    await browserFrames(page, 1);
  }
  const pictures = await inPage(page,
    () => window.gameFrames.kept.map((picture) => window.pictureText(picture, picture.origin)));
  return pictures.map(fromPictureText);
}

// The next `count` pictures the game finishes, whole (keepFrames).
export async function nextFrames(page, count) {
  await keepFrames(page, count);
  return keptFrames(page);
}

// Reads the canvas (or its rectangle `area`) once a frame until `check`
// holds for it; throws with `what` (and the last check's own account) when
// it never does in time. A held game is looked at after each of its frames.
// A look every `gapFrames` browser frames: every frame, unless the wait is a
// long one for a screen that stays a while, where each look (the whole
// picture read back and sent over) would take the processor from the game.
export async function waitForCanvas(page, what, check, { timeoutMs = 60000, area = null, gapFrames = 1 } = {}) {
  const deadline = deadlineIn(timeoutMs);
  let last;
  for (;;) {
    const picture = await readCanvas(page, area);
    last = check(picture);
    if (last === true || (last && last.ok)) return picture;
    if (deadline.passed()) {
      throw new Error(`timed out waiting for ${what}${last && last.detail ? `: ${last.detail}` : ''}`);
    }
    if (await framesHeld(page)) await stepFrames(page, 1);
    else await browserFrames(page, gapFrames);
  }
}

// Waits until the page has drawn `frames` animation frames: the browser's own
// pace, slower when the machine is loaded, as the game's is.
export async function browserFrames(page, frames) {
  await inPage(page, (count) => new Promise((resolve) => {
    const step = (left) => (left === 0 ? resolve() : requestAnimationFrame(() => step(left - 1)));
    step(count);
  }), frames);
}

export async function audioStarts(page) {
  return inPage(page, () => window.audioStarts.slice());
}

export async function audioStops(page) {
  return inPage(page, () => window.audioStops.slice());
}

export async function audioState(page) {
  return inPage(page, () => (typeof SDL !== 'undefined' && SDL.audioContext ? SDL.audioContext.state : 'none'));
}

// The browser's own file system as the game sees it.
export async function readGameFile(page, path) {
  const read = await inPage(page, (file) => {
    try {
      return { text: FS.readFile(file, { encoding: 'utf8' }) };
    } catch (error) {
      return { errno: error.errno };
    }
  }, path);
  if (read.errno !== undefined) throw new Error(`the page cannot read ${path} (errno ${read.errno})`);
  return read.text;
}

// Writes a file into the player's files (where `path` links to, as the
// game's own saves do) and waits until IndexedDB holds it.
export async function writePlayerFile(page, path, text) {
  await inPage(page, (file, content) => new Promise((resolve, reject) => {
    const target = FS.isLink(FS.lstat(file).mode) ? FS.readlink(file) : file;
    FS.writeFile(target, content);
    FS.syncfs(false, (error) => (error ? reject(error) : resolve()));
  }), path, text);
}

// The file as the browser's IndexedDB holds it for the next visit (null
// when it holds none): the database IDBFS keeps for the mount the file is
// in, one record per path.
export async function storedInBrowser(page, path) {
  return inPage(page, (file) => new Promise((resolve, reject) => {
    const target = FS.isLink(FS.lstat(file).mode) ? FS.readlink(file) : file;
    const mount = FS.lookupPath(target).node.mount.mountpoint;
    const opening = indexedDB.open(mount);
    opening.onerror = () => reject(opening.error);
    opening.onsuccess = () => {
      const reading = opening.result.transaction('FILE_DATA').objectStore('FILE_DATA').get(target);
      reading.onerror = () => reject(reading.error);
      reading.onsuccess = () => {
        opening.result.close();
        resolve(reading.result ? new TextDecoder().decode(reading.result.contents) : null);
      };
    };
  }), path);
}

// The start layer, once the game is loaded: what it says, or null when it
// is gone.
export async function startLayerText(page) {
  return inPage(page, () => {
    const layer = document.getElementById('layer');
    return layer.hidden ? null : document.getElementById('layerText').textContent;
  });
}

export const invitation = 'Press a key or tap to play';

// Polls `fn` in the page once a frame until it returns true (inPage: no
// user gesture, which would start the audio).
export async function waitInPage(page, what, fn, ...args) {
  const deadline = deadlineIn(60000);
  while (!(await inPage(page, fn, ...args))) {
    if (deadline.passed()) throw new Error(`timed out waiting for ${what}`);
    await browserFrames(page, 1);
  }
}

// Waits for the start layer's invitation and takes it away with a key press
// the game does not see; X is no key of the game's menu either. Not Shift:
// Firefox does not count a modifier key as the player's action, so Web
// Audio would stay held.
export async function passStartLayer(page) {
  await waitInPage(page, 'the start layer\'s invitation',
    (text) => document.getElementById('layerText').textContent === text, invitation);
  await page.keyboard.press('KeyX');
  await waitInPage(page, 'the start layer to go', () => document.getElementById('layer').hidden);
}

// Waits until the menu is on the canvas, whole: a grid of points across it
// all lit (the art may have a dark spot or two), where the empty canvas has
// none; then until the game waits for a key in it.
export async function menuDrawn(page) {
  await waitInPage(page, 'the menu', () => {
    const canvas = document.getElementById('canvas');
    const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let lit = 0, points = 0;
    for (let y = 20; y < canvas.height; y += 40) {
      for (let x = 20; x < canvas.width; x += 40) {
        const at = (y * canvas.width + x) * 4;
        points++;
        if (pixels[at] + pixels[at + 1] + pixels[at + 2] > 0) lit++;
      }
    }
    return lit >= 0.9 * points;
  });
  await gameFrames(page, 3);
}
