// Debian's chromium, headless, driven through puppeteer-core: the game's
// page opened, real keys pressed, the real canvas read.
import puppeteer from 'puppeteer-core';
import { Picture } from './images.mjs';

export const chromium = '/usr/bin/chromium';

// Outside headless mode browsers keep audio off until the player acts on
// the page; asking for that here makes the page prove it starts audio on
// the first key press.
export async function launchBrowser() {
  return puppeteer.launch({
    executablePath: chromium,
    headless: true,
    args: ['--no-sandbox', '--autoplay-policy=document-user-activation-required', '--mute-audio'],
  });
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

export async function openPage(browser, url, log) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(recordAudioStarts);
  page.consoleLines = [];
  page.on('console', (message) => {
    page.consoleLines.push(message.text());
    if (!message.text().startsWith('Canvas2D')) log(`page: ${message.text()}`);
  });
  page.on('pageerror', (error) => log(`page error: ${error.message}`));
  page.quietSession = await page.createCDPSession();
  await page.goto(url);
  return page;
}

// Runs `fn(...args)` in the page and returns its (awaited) result. Unlike
// page.evaluate this is no user gesture: only real key presses may count as
// the player's first action, which is what starts Web Audio.
export async function inPage(page, fn, ...args) {
  const { result, exceptionDetails } = await page.quietSession.send('Runtime.evaluate', {
    expression: `(${fn})(...${JSON.stringify(args)})`,
    awaitPromise: true,
    returnByValue: true,
    userGesture: false,
  });
  if (exceptionDetails) {
    throw new Error(`in the page: ${exceptionDetails.exception?.description ?? exceptionDetails.text}`);
  }
  return result.value;
}

// The canvas as the game left it at its last yield to the browser.
export async function readCanvas(page) {
  const { width, height, base64 } = await inPage(page, () => {
    const canvas = document.getElementById('canvas');
    const image = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    let text = '';
    const bytes = new Uint8Array(image.data.buffer);
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return { width: image.width, height: image.height, base64: btoa(text) };
  });
  return new Picture(width, height, Buffer.from(base64, 'base64'));
}

// Reads the canvas once a frame until `check` holds for it; throws with
// `what` (and the last check's own account) when it never does in time.
export async function waitForCanvas(page, what, check, timeoutMs = 60000) {
  const deadline = Date.now() + timeoutMs;
  let last;
  for (;;) {
    const picture = await readCanvas(page);
    last = check(picture);
    if (last === true || (last && last.ok)) return picture;
    if (Date.now() > deadline) {
      throw new Error(`timed out waiting for ${what}${last && last.detail ? `: ${last.detail}` : ''}`);
    }
    await browserFrames(page, 1);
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
