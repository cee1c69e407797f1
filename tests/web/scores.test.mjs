// The score table shared by every page of the game open at once, in one
// browser: two pages each ending a game keep both scores, their saves wait
// for the lock another page holds, and a page loaded after them reads both.
// A page refused its storage, at the start or at a save, says on the page
// that scores will not be kept, and plays. No page listens for `unload`, and
// the console carries only the game's own lines.
//
// Where the driver cannot keep every page focused at once (a page that
// loses the focus pauses its game), the two pages play in turn, each
// brought to the front for its game: the second from the table it loaded
// before the first saved.
//
// Usage: node scores.test.mjs <web build dir>
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { resolve } from 'node:path';

import { serveDirectory } from './lib/server.mjs';
import {
  launchBrowser, openPage, inPage, browserFrames, gameFrames, recordUntilPlay, picturesUntilPlay, deadlineIn,
  readGameFile, writePlayerFile, storedInBrowser, passStartLayer, menuDrawn, consoleLines,
} from './lib/game.mjs';
import { newWindowPage, focusPage, pagesFocusedAtOnce } from './lib/engine.mjs';

const [webBuild] = process.argv.slice(2).map((dir) => resolve(dir));
if (!webBuild) {
  console.error('usage: node scores.test.mjs <web build dir>');
  process.exit(2);
}

const tablePath = '/quarvex/quarvex.scores';
// Ten scores below zero: whatever a game reaches enters at the top.
const seededTable = 'a -1\nb -2\nc -3\nd -4\ne -5\nf -6\ng -7\nh -8\ni -9\nj -10\n';
const names = ['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'];
// The lock every page of the game takes to save (web/library_files.js).
const saveLock = 'quarvex-player-files';
// The browser's own notice that audio waits for the player, which the start
// layer relies on (web_play checks the audio is held until a key).
const autoplayNotice = /^The AudioContext was not allowed to start/;

const log = (line) => console.log(`# ${line}`);
// The page whose writes fail is served from an origin of its own, with its
// own database and locks, so that its game plays beside the two others. So
// is the page refused its storage: WebKit's driver has the server write the
// scripts run before the page's into it, and the service worker of an
// origin answers with the copy it kept of that origin's first page.
let server, otherServer, refusedServer, browser;
const pages = [];
// What each document shown by the pages listened for and logged, taken
// before a page loads another.
const visits = [];

// Before any script of the page: every listener added anywhere, by type
// (the game's printed lines the engine layer keeps for every page).
function watchPage() {
  window.listenedFor = [];
  const add = EventTarget.prototype.addEventListener;
  EventTarget.prototype.addEventListener = function (type, ...rest) {
    window.listenedFor.push(type);
    return add.call(this, type, ...rest);
  };
}

// The storage a browser refuses: blocked by the player's settings, or in a
// mode that keeps nothing.
function refuseStorage() {
  IDBFactory.prototype.open = function () {
    throw new DOMException('The user denied permission to access the database.', 'SecurityError');
  };
}

async function takeVisit(page) {
  const seen = await inPage(page, () => ({
    listenedFor: window.listenedFor, onunload: window.onunload !== null, gameLines: window.gameLines,
  }));
  visits.push({ ...seen, consoleLines: (await consoleLines(page)).splice(0) });
}

async function reload(page) {
  await takeVisit(page);
  await page.reload();
  await passStartLayer(page);
  await menuDrawn(page);
}

// Each page in a window of its own, shown and focused, as windows side by
// side are: a page hidden or left would pause its game. Every engine's of
// one size, puppeteer's default: the picture is centred in what the line
// under it leaves.
async function open({ beforeLoad = null, at = server } = {}) {
  const inWindow = { newPage: () => newWindowPage(browser) };
  const page = await openPage(inWindow, at.url, log, {
    viewport: { width: 800, height: 600 },
    beforeLoad: beforeLoad ? `(${watchPage})(); (${beforeLoad})();` : watchPage,
  });
  await focusPage(page);
  pages.push(page);
  await passStartLayer(page);
  await menuDrawn(page);
  return page;
}

async function waitInPage(page, what, fn, { timeoutMs = 60000, gapFrames = 1 } = {}) {
  const deadline = deadlineIn(timeoutMs);
  for (;;) {
    const result = await fn();
    if (result) return result;
    if (deadline.passed()) throw new Error(`timed out waiting for ${what}`);
    await browserFrames(page, gapFrames);
  }
}

// The scores of a table's text, in its order; the names must not move.
function scoresOf(text) {
  const rows = text.trim().split('\n').map((line) => line.split(' '));
  assert.deepEqual(rows.map(([name]) => name), names, `the names moved: ${text}`);
  return rows.map(([, score]) => Number(score));
}
const won = (text) => text !== null && scoresOf(text).filter((score) => score >= 0).length;

// S in the menu, and the first frame of play.
async function startGame(page) {
  await recordUntilPlay(page);
  await page.keyboard.press('KeyS');
  await picturesUntilPlay(page);
}

// The line under the picture, when it shows: its text and where it is.
async function storageLine(page) {
  return inPage(page, () => {
    const line = document.getElementById('storage');
    const box = line.getBoundingClientRect();
    const canvas = document.getElementById('canvas').getBoundingClientRect();
    const shown = !line.hidden && box.width > 0 && box.height > 0 && getComputedStyle(line).visibility === 'visible';
    return shown ? { text: line.textContent, top: box.top, bottom: box.bottom, canvasBottom: canvas.bottom,
      windowHeight: window.innerHeight } : null;
  });
}

// The test holds the lock the saves take, from a page of the game, until
// releaseLock.
const holdLock = (page) => inPage(page, (name) => {
  window.heldLock = new Promise((held) => {
    navigator.locks.request(name, () => new Promise((release) => held(release)));
  });
  return window.heldLock.then(() => true);
}, saveLock);
const releaseLock = (page) => inPage(page, () => window.heldLock.then((release) => release()));

const locksHeldOrWaiting = (page) => inPage(page, async (name) => {
  const { held, pending } = await navigator.locks.query();
  return { held: held.filter((lock) => lock.name === name).length,
    pending: pending.filter((lock) => lock.name === name).length };
}, saveLock);

before(async () => {
  server = await serveDirectory(webBuild);
  otherServer = await serveDirectory(webBuild);
  refusedServer = await serveDirectory(webBuild);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.close();
  await otherServer?.close();
  await refusedServer?.close();
});

// Both games end while the test holds the lock from a page of the game:
// each save must wait for it, and change nothing meanwhile. Then both saves
// go, in the lock's order: the later page and the table both saved.
async function savedAtOnce(first, second) {
  await holdLock(second);
  await Promise.all([startGame(first), startGame(second)]);
  const tables = () => Promise.all([first, second].map((page) => readGameFile(page, tablePath)));
  // Until both games end, fewer requests for the lock and no changed table.
  const waiting = await waitInPage(first, 'both games to end in a save', async () => {
    const locks = await locksHeldOrWaiting(first);
    const changed = (await tables()).some((table) => table !== seededTable);
    return locks.pending >= 2 || changed ? locks : null;
  }, { timeoutMs: 300000, gapFrames: 15 });
  assert.equal(waiting.pending, 2, 'a page saved without waiting for the lock');
  assert.equal(waiting.held, 1, 'the lock is not held by the test alone');
  await browserFrames(first, 5);
  assert.deepEqual(await tables(), [seededTable, seededTable], 'a page saved while the lock was held');
  assert.equal(await storedInBrowser(first, tablePath), seededTable, 'a page wrote while the lock was held');

  await releaseLock(second);
  await waitInPage(first, 'both saves to let the lock go', async () => {
    const locks = await locksHeldOrWaiting(first);
    const changed = (await tables()).every((table) => table !== seededTable);
    return changed && locks.held + locks.pending === 0;
  });
  const bothSaved = await storedInBrowser(first, tablePath);
  const later = (await tables())[0] === bothSaved ? first : second;
  return { later, bothSaved };
}

// Each page focused in its turn plays a game to its end while the test
// holds the lock from it: its save waits, changing nothing, then saves. The
// second page still holds the table it loaded before the first saved.
async function savedInTurn(first, second) {
  let stored = seededTable;
  for (const [turn, page] of [first, second].entries()) {
    await focusPage(page);
    assert.equal(await readGameFile(page, tablePath), seededTable, 'the page does not hold the table it loaded');
    await holdLock(page);
    await startGame(page);
    const table = () => readGameFile(page, tablePath);
    const waiting = await waitInPage(page, 'the game to end in a save', async () => {
      const locks = await locksHeldOrWaiting(page);
      return locks.pending >= 1 || (await table()) !== seededTable ? locks : null;
    }, { timeoutMs: 300000, gapFrames: 15 });
    assert.equal(waiting.pending, 1, 'the page saved without waiting for the lock');
    assert.equal(waiting.held, 1, 'the lock is not held by the test alone');
    await browserFrames(page, 5);
    assert.equal(await table(), seededTable, 'the page saved while the lock was held');
    assert.equal(await storedInBrowser(page, tablePath), stored, 'the page wrote while the lock was held');

    await releaseLock(page);
    await waitInPage(page, 'the save to let the lock go', async () => {
      const locks = await locksHeldOrWaiting(page);
      return (await table()) !== seededTable && locks.held + locks.pending === 0;
    });
    stored = await storedInBrowser(page, tablePath);
    assert.equal(won(stored), turn + 1, `a page's score was lost: ${stored}`);
    await menuDrawn(page);
  }
  return { later: second, bothSaved: stored };
}

// Each of these plays on pages of its own: beside the others where every
// page can be focused at once, else one after the other, since a page
// brought to the front would pause another's game.
describe('pages of the game open at once', { concurrency: pagesFocusedAtOnce }, () => {
test('two pages each ending a game keep both scores; their saves wait for the lock another page holds', async () => {
  const first = await open();
  await writePlayerFile(first, tablePath, seededTable);
  // A game places its score in the table it loaded.
  await reload(first);
  // Both pages hold the seeded table in memory from here on.
  const second = await open();
  assert.equal(await readGameFile(second, tablePath), seededTable, 'the second page did not load the seeded table');

  const { later, bothSaved } = await (pagesFocusedAtOnce ? savedAtOnce : savedInTurn)(first, second);
  const earlier = later === first ? second : first;
  assert.equal(won(bothSaved), 2, `a page's score was lost: ${bothSaved}`);
  assert.deepEqual(scoresOf(bothSaved).slice(2), [-1, -2, -3, -4, -5, -6, -7, -8],
    'the old scores did not move down two places');
  // The later save read the earlier one's table; the earlier page's copy
  // has its own score only.
  assert.equal(await readGameFile(later, tablePath), bothSaved, 'neither page holds the table it saved');
  assert.equal(won(await readGameFile(earlier, tablePath)), 1, 'the earlier page\'s copy is not its own save');
  await Promise.all([menuDrawn(first), menuDrawn(second)]);

  // Q in the menu ends the earlier page's game, whose save at exit must not
  // put its older copy back.
  await focusPage(earlier);
  await earlier.keyboard.press('KeyQ');
  await waitInPage(earlier, 'the game to end', () =>
    inPage(earlier, () => document.getElementById('status').textContent.includes('ended')));
  await waitInPage(later, 'the locks to be let go', async () => {
    const locks = await locksHeldOrWaiting(later);
    return locks.held + locks.pending === 0;
  });
  assert.equal(await storedInBrowser(later, tablePath), bothSaved, 'the save at exit put an older table back');

  // A page loaded after them reads both.
  const third = await open();
  assert.equal(await readGameFile(third, tablePath), bothSaved, 'a page loaded later does not have both scores');
  for (const page of [first, second, third]) {
    assert.equal(await storageLine(page), null, 'a page whose storage works says scores will not be kept');
  }
});

test('a page refused its storage says so under the picture, and plays', async () => {
  const page = await open({ beforeLoad: refuseStorage, at: refusedServer });
  const line = await storageLine(page);
  assert.ok(line, 'the page does not say its scores will not be kept');
  assert.match(line.text, /scores will not be kept/);
  assert.ok(line.top >= line.canvasBottom - 1 && line.top - line.canvasBottom < 80 && line.bottom <= line.windowHeight,
    `the line is not just under the picture: ${JSON.stringify(line)}`);
  await startGame(page);
  await gameFrames(page, 30);
  assert.equal(await inPage(page, () => Module._quarvexGameState()), 0, 'the game is not in play');
});

// The database failing a save's write, as a full disk makes it: the write's
// transaction aborted.
function failWrites() {
  const aborted = new WeakSet();
  IDBObjectStore.prototype.put = function () {
    if (aborted.has(this.transaction)) return;
    aborted.add(this.transaction);
    this.transaction.abort();
  };
}

// Puts the table straight into the database the player's files are kept in
// (IDBFS's record of a file), for the next load to read; the page's own sync
// would skip a file whose time stamp, on the fixed clock, is the stored one's.
async function storeInBrowser(page, path, text) {
  await inPage(page, (file, content) => new Promise((resolve, reject) => {
    const target = FS.readlink(file);
    const directory = target.slice(0, target.lastIndexOf('/'));
    const opening = indexedDB.open(FS.lookupPath(directory).node.mount.mountpoint);
    opening.onerror = () => reject(opening.error);
    opening.onsuccess = () => {
      const transaction = opening.result.transaction('FILE_DATA', 'readwrite');
      const record = { timestamp: new Date(), mode: 0o100644, contents: new TextEncoder().encode(content) };
      transaction.objectStore('FILE_DATA').put(record, target);
      transaction.oncomplete = () => {
        opening.result.close();
        resolve();
      };
      transaction.onerror = () => reject(transaction.error);
    };
  }), path, text);
}

test('a page whose storage fails at a save says so under the picture, and keeps the score itself', async () => {
  const page = await open({ at: otherServer });
  await storeInBrowser(page, tablePath, seededTable);
  await reload(page);
  assert.equal(await readGameFile(page, tablePath), seededTable, 'the page did not load the seeded table');
  await inPage(page, failWrites);
  await startGame(page);
  await waitInPage(page, 'the line under the picture', () => storageLine(page), { timeoutMs: 300000, gapFrames: 15 });
  assert.equal(won(await readGameFile(page, tablePath)), 1, 'the page lost the score it could not keep');
  assert.equal(await storedInBrowser(page, tablePath), seededTable, 'the failed write was kept');
  await menuDrawn(page);
});

});

test('no page listens for unload, and the console has only the game\'s own lines', async () => {
  for (const page of pages) await takeVisit(page);
  assert.ok(visits.length > 0, 'no page of the tests before opened');
  for (const { listenedFor, onunload, gameLines, consoleLines } of visits) {
    assert.ok(listenedFor.includes('keydown'), 'the listeners were not watched');
    assert.ok(!listenedFor.includes('unload') && !onunload, 'the page listens for unload');
    assert.ok(gameLines.length > 0, 'the game\'s lines were not watched');
    const others = consoleLines.filter((text) => !gameLines.includes(text) && !autoplayNotice.test(text));
    assert.deepEqual(others, [], 'the console has lines that are not the game\'s');
  }
});
