// The page installable and played offline, in each engine (lib/engine.mjs):
// hosted under a path that is not the server's root, every address it asks
// for stays under that path; its manifest is the game's (and passes
// chromium's installability check there); it asks to keep its storage; after one visit it loads from the service worker's cache with
// the network off, and plays, and a score table written then is there at the
// next visit; a changed build, put in the old one's place,
// replaces the old cache whole at the next visit and shows at the one after;
// the code and the data are sent once even where the host lets the browser
// keep nothing, and from a host that sends validators, no file is sent twice.
//
// Usage: node offline.test.mjs <web build dir> <cmake> <writeWorker.cmake> <worker template>
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

import { serveDirectory } from './lib/server.mjs';
import {
  launchBrowser, openPage, inPage, browserFrames, deadlineIn, passStartLayer, menuDrawn, recordUntilPlay,
  picturesUntilPlay, writePlayerFile, readGameFile, engine,
} from './lib/game.mjs';
import { fromServiceWorker, strayConsoleLines } from './lib/engine.mjs';

const [webBuildDir, cmake, writeWorker, workerTemplate] = process.argv.slice(2);
if (!webBuildDir || !cmake || !writeWorker || !workerTemplate) {
  console.error('usage: node offline.test.mjs <web build dir> <cmake> <writeWorker.cmake> <worker template>');
  process.exit(2);
}
const webBuild = resolve(webBuildDir);

const worker = 'quarvex-worker.js';
// What a visit loads, and so what must be kept for the next one offline:
// the game, its manifest and the icon the page links. The PNG icons are
// only fetched by a browser installing the page.
const visitNeeds = ['quarvex.html', 'quarvex.js', 'quarvex.wasm', 'quarvex.data', 'quarvex.webmanifest', 'quarvex.svg'];
// Deeper than the root, with a character that must be escaped in a URL.
const hostedUnder = '/games/quarvex%20web/';
// What the changed build has that the first has not.
const changeMark = '<meta name="quarvex-build" content="changed">';
// The score table as the game sees it, and one written with the network off.
const tablePath = '/quarvex/quarvex.scores';
const offlineTable = 'offline 4242\n';

const log = (line) => console.log(`# ${line}`);
let scratch, firstBuild, changedBuild, files, server, browser, page;

// What the build wrote into its worker: the cache's name and its files.
function workerBuild(dir) {
  const text = readFileSync(join(dir, worker), 'utf8');
  const name = /var buildName = '([0-9a-f]+)';/.exec(text);
  const list = /var buildFiles = \[([^\]]*)\];/.exec(text);
  assert.ok(name && list, `no build name or file list in ${join(dir, worker)}`);
  return { name: name[1], files: list[1].split(',').map((file) => file.trim().replace(/^'|'$/g, '')) };
}

// The files a host would copy: the build's own, not CMake's.
function copyBuild(to) {
  mkdirSync(to);
  for (const file of readdirSync(webBuild).filter((name) => name.startsWith('quarvex'))) {
    copyFileSync(join(webBuild, file), join(to, file));
  }
}

// The caches of the page's origin, as the page sees them.
const cacheNames = () => inPage(page, () => caches.keys());

// What the browser answered each time the page asked to keep its storage.
// Chromium tells whether storage is kept by its permission alone, granted
// here (and Firefox by its prompt, answered yes by a testing setting), so
// that asking is seen only by watching the page ask.
function recordPersistAnswers() {
  window.persistAnswers = [];
  if (typeof StorageManager === 'undefined' || !StorageManager.prototype.persist) return;
  const { persist } = StorageManager.prototype;
  StorageManager.prototype.persist = function (...args) {
    return persist.apply(this, args).then((answer) => {
      window.persistAnswers.push(answer);
      return answer;
    });
  };
}

async function waitInPage(what, fn, ...args) {
  const deadline = deadlineIn(60000);
  for (;;) {
    const value = await inPage(page, fn, ...args);
    if (value) return value;
    if (deadline.passed()) throw new Error(`timed out waiting for ${what}`);
    await browserFrames(page, 1);
  }
}

before(async () => {
  files = workerBuild(webBuild).files;
  scratch = mkdtempSync(join(tmpdir(), 'quarvex-web-offline-'));
  firstBuild = join(scratch, 'first');
  changedBuild = join(scratch, 'changed');
  copyBuild(firstBuild);
  server = await serveDirectory(firstBuild, { under: decodeURIComponent(hostedUnder) });
  browser = await launchBrowser();
  if (engine === 'chromium') {
    await browser.defaultBrowserContext().overridePermissions(server.origin, ['persistent-storage']);
  }
  page = await openPage(browser, `${server.origin}${hostedUnder}quarvex.html`, log, { beforeLoad: recordPersistAnswers });
  await menuDrawn(page);
});

after(async () => {
  await browser?.close();
  await server?.close();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

test('the first visit keeps the whole build in a cache, asks to keep its storage, and is installable', async () => {
  const scope = `${server.origin}${hostedUnder}`;
  const cacheName = `quarvex ${scope} ${workerBuild(firstBuild).name}`;
  await waitInPage('the service worker to be active', async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    return registration?.active?.state === 'activated';
  });
  assert.deepEqual(await cacheNames(), [cacheName]);
  const kept = await inPage(page, async (name) => {
    const cache = await caches.open(name);
    return (await cache.keys()).map((request) => request.url);
  }, cacheName);
  assert.deepEqual(kept.sort(), visitNeeds.map((file) => scope + file).sort(), 'the cache does not hold what a visit loads');
  assert.equal(await inPage(page, () => navigator.serviceWorker.getRegistration().then((r) => r.scope)), scope);
  // This host lets the browser keep nothing: only the page's own copies of
  // the two large files spare the worker's install their second download.
  for (const file of ['quarvex.wasm', 'quarvex.data']) {
    assert.equal(server.sent.filter((answer) => answer.file === file).length, 1, `${file} was not sent once`);
  }

  // WebKitGTK has no persist() to ask with.
  const canAsk = await inPage(page, () => typeof StorageManager !== 'undefined' && 'persist' in StorageManager.prototype);
  assert.deepEqual(await inPage(page, () => window.persistAnswers), canAsk ? [true] : [],
    'the page did not ask to keep its storage');

  const linked = await inPage(page, async () => {
    const link = document.querySelector('link[rel="manifest"]');
    return link && { url: link.href, text: await (await fetch(link.href)).text() };
  });
  assert.equal(linked?.url, `${scope}quarvex.webmanifest`, 'the page links no manifest');
  const fields = JSON.parse(linked.text);
  assert.equal(fields.name, 'Quarvex');
  assert.equal(fields.short_name, 'Quarvex');
  assert.equal(fields.display, 'fullscreen');
  assert.equal(fields.orientation, 'landscape');
  const icons = Object.fromEntries(fields.icons.map((icon) => [icon.sizes, icon]));
  for (const size of ['192x192', '512x512']) {
    assert.equal(icons[size]?.type, 'image/png', `no ${size} PNG icon`);
    const png = readFileSync(join(firstBuild, icons[size].src));
    assert.equal(`${png.readUInt32BE(16)}x${png.readUInt32BE(20)}`, size, `${icons[size].src} is not ${size}`);
  }
  assert.equal(icons.any?.type, 'image/svg+xml', 'no SVG icon');
  if (engine === 'chromium') {
    const session = await page.createCDPSession();
    const manifest = await session.send('Page.getAppManifest');
    assert.equal(manifest.url, `${scope}quarvex.webmanifest`);
    assert.deepEqual(manifest.errors, [], 'chromium does not parse the manifest');
    const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, [], 'chromium would not install the page');
  }

  assert.deepEqual(server.strays, [], 'the page asked for addresses outside the path it is hosted under');
});

test('with the network off, a reload loads from the cache and plays, and keeps a table written then', async () => {
  await page.setOfflineMode(true);
  try {
    await page.reload();
    await passStartLayer(page);
    assert.ok(await fromServiceWorker(page), 'the page did not come from the service worker');
    await menuDrawn(page);
    await recordUntilPlay(page);
    await page.keyboard.press('KeyS');
    await picturesUntilPlay(page);
    await writePlayerFile(page, tablePath, offlineTable);
  } finally {
    await page.setOfflineMode(false);
  }
  assert.deepEqual(server.strays, []);
});

test('the next visit reads the table written offline; a changed build replaces the old cache whole then, and shows at the visit after', async () => {
  copyBuild(changedBuild);
  const page0 = readFileSync(join(changedBuild, 'quarvex.html'), 'utf8');
  writeFileSync(join(changedBuild, 'quarvex.html'), page0.replace('<head>', `<head>\n${changeMark}`));
  execFileSync(cmake, [`-DWEB_DIR=${changedBuild}`, `-DTEMPLATE=${workerTemplate}`, `-DFILES=${files.join(';')}`,
    `-DWORKER=${worker}`, '-P', writeWorker]);
  const scope = `${server.origin}${hostedUnder}`;
  const before = `quarvex ${scope} ${workerBuild(firstBuild).name}`;
  const changed = `quarvex ${scope} ${workerBuild(changedBuild).name}`;
  assert.notEqual(changed, before, 'the changed build names its cache as the first did');
  server.root = changedBuild;

  await page.reload();
  await menuDrawn(page);
  assert.equal(await readGameFile(page, tablePath), offlineTable, 'the table written offline is gone');
  const deadline = deadlineIn(60000);
  let names;
  while ((names = await cacheNames()).join() !== changed) {
    if (deadline.passed()) throw new Error(`the caches are ${JSON.stringify(names)}, not only ${changed}`);
    await browserFrames(page, 1);
  }

  await page.reload();
  await menuDrawn(page);
  assert.equal(await inPage(page, () => document.querySelector('meta[name="quarvex-build"]')?.content), 'changed',
    'the visit after the change does not show the changed build');
  assert.deepEqual(await cacheNames(), [changed]);
  assert.deepEqual(server.strays, []);
});

test('from a host that sends validators, a first visit has each file sent whole once, the worker\'s install with it', async () => {
  // The worker takes the code and the data from the page's copies and has
  // the browser revalidate the rest, unchanged (304): nothing comes twice.
  const host = await serveDirectory(firstBuild, { under: decodeURIComponent(hostedUnder), validators: true });
  const fresh = await launchBrowser();
  try {
    const visit = await openPage(fresh, `${host.origin}${hostedUnder}quarvex.html`, log);
    await menuDrawn(visit);
    const deadline = deadlineIn(60000);
    while (!(await inPage(visit, async () => (await navigator.serviceWorker.getRegistration())?.active?.state === 'activated'))) {
      if (deadline.passed()) throw new Error('the service worker never became active');
      await browserFrames(visit, 1);
    }
    const whole = {};
    for (const { file, bytes } of host.sent) if (bytes > 0) whole[file] = (whole[file] ?? 0) + 1;
    assert.deepEqual(visitNeeds.filter((file) => !whole[file]), [], 'a file the visit needs was never sent');
    assert.deepEqual(Object.entries(whole).filter(([, times]) => times > 1), [], 'files sent whole more than once');
    assert.deepEqual(host.strays, []);
  } finally {
    await fresh.close();
    await host.close();
  }
});

test('the console has only the game\'s own lines, online, offline and from either build', async () => {
  assert.deepEqual(await strayConsoleLines(page), [], 'the console has lines the game did not print');
});
