// The three engines players' browsers run on, driven alike: Debian's
// chromium (puppeteer-core over the DevTools protocol), firefox-esr
// (puppeteer-core over WebDriver BiDi) and WebKitGTK's MiniBrowser, Safari's
// engine (selenium-webdriver against WebKitGTK's WebKitWebDriver, in an Xvfb of
// its own: MiniBrowser has no headless mode). QUARVEX_BROWSER names the
// engine; chromium when unset.
//
// A page of any engine has what the tests use of puppeteer's Page:
// goto, reload, keyboard.down/up/press, setViewport({width, height}),
// setOfflineMode, click(selector), close; the functions below do the rest.
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';
import { Builder } from 'selenium-webdriver';

import { servedAt } from './server.mjs';

export const engine = process.env.QUARVEX_BROWSER ?? 'chromium';
const engines = ['chromium', 'firefox', 'webkit'];
if (!engines.includes(engine)) throw new Error(`QUARVEX_BROWSER is ${engine}, not one of ${engines.join(', ')}`);

export const chromium = '/usr/bin/chromium';
const executables = {
  chromium,
  firefox: '/usr/bin/firefox-esr',
  webkitDriver: '/usr/bin/WebKitWebDriver',
  // In libwebkit2gtk-4.1-0, under the machine's multiarch directory.
  miniBrowser: readdirSync('/usr/lib').map((dir) => `/usr/lib/${dir}/webkit2gtk-4.1/MiniBrowser`).find(existsSync),
};

// Room for the largest window a test asks for (2600x1600) and its frame.
const xScreen = '2800x1800x24';

// Outside headless mode browsers keep audio off until the player acts on
// the page; each engine is asked for that here, so that the page proves it
// starts audio on the first key press.
export async function launchBrowser() {
  if (engine === 'chromium') {
    return puppeteer.launch({
      executablePath: executables.chromium,
      headless: true,
      args: ['--no-sandbox', '--autoplay-policy=document-user-activation-required', '--mute-audio'],
    });
  }
  if (engine === 'firefox') {
    return puppeteer.launch({
      browser: 'firefox',
      executablePath: executables.firefox,
      headless: true,
      extraPrefsFirefox: {
        // Blocked until the page has had the player's input, as by default
        // on the desktop (automation lets everything play).
        'media.autoplay.default': 1,
        'media.autoplay.blocking_policy': 0,
        // No sound server here: a stream that plays nowhere, as chromium's
        // headless output does.
        'media.cubeb.force_mock_context': true,
        // navigator.storage.persist() answers at once, as a granted prompt.
        'dom.storageManager.prompt.testing': true,
        'dom.storageManager.prompt.testing.allow': true,
      },
    });
  }
  return WebKitBrowser.launch();
}

// A free port on the loopback address, as the system hands one out.
function freePort() {
  return new Promise((resolve, reject) => {
    const probe = createServer();
    probe.on('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// An X server of this test's own: the display number it picked, read from
// the file descriptor it writes it to once it listens.
async function startXvfb() {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', xScreen, '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
  let errors = '';
  xvfb.stderr.on('data', (chunk) => { errors += chunk; });
  const display = await new Promise((resolve, reject) => {
    let text = '';
    xvfb.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(`:${text.trim()}`);
    });
    xvfb.on('exit', (code) => reject(new Error(`Xvfb ended (${code}) before it listened: ${errors}`)));
  });
  return { display, stop: () => xvfb.kill() };
}

// WebKit's driver runs each script with a timer of its own in the page, of
// the session's script timeout: set to a length no game's timer has, so
// that a page can tell the driver's from the game's (null: no such timer).
export const driverTimerDelay = engine === 'webkit' ? 3600001 : null;

// Keys by puppeteer's names, as WebDriver codes them.
const webDriverKeys = {
  ArrowLeft: '\uE012', ArrowUp: '\uE013', ArrowRight: '\uE014', ArrowDown: '\uE015',
  Space: ' ', ' ': ' ', Shift: '\uE008', Escape: '\uE00C', Enter: '\uE007',
};
function webDriverKey(name) {
  if (webDriverKeys[name]) return webDriverKeys[name];
  const letter = /^Key([A-Z])$/.exec(name);
  if (letter) return letter[1].toLowerCase();
  throw new Error(`no WebDriver code for the key ${name}`);
}

// What a page's own console says, kept in the page: WebDriver classic
// reports none of it. Errors nothing caught are kept too, as the other
// engines' drivers report them.
function keepConsoleLines() {
  window.consoleLines = [];
  for (const level of ['log', 'info', 'warn', 'error', 'debug', 'trace', 'assert', 'dir', 'table']) {
    const original = console[level];
    console[level] = function (...args) {
      if (level !== 'assert' || !args[0]) window.consoleLines.push(args.map(String).join(' '));
      return original.apply(this, args);
    };
  }
  window.addEventListener('error', (event) => window.consoleLines.push(`uncaught: ${event.message}`));
  window.addEventListener('unhandledrejection', (event) => window.consoleLines.push(`unhandled rejection: ${event.reason}`));
}

// Every line the game prints (Module's print and printErr, as the page
// defines them), kept in the page from its first script on.
function watchGameLines() {
  window.gameLines = [];
  let module;
  Object.defineProperty(window, 'Module', {
    configurable: true,
    get: () => module,
    set: (value) => {
      if (value === module) return;
      module = value;
      for (const name of ['print', 'printErr']) {
        const print = value?.[name];
        if (typeof print !== 'function') continue;
        value[name] = (text) => {
          window.gameLines.push(String(text));
          return print(text);
        };
      }
    },
  });
}

// The key events the page has had, counted before any listener of its own
// can stop them.
function countKeyEvents() {
  window.keyEventsSeen = { keydown: 0, keyup: 0 };
  for (const type of ['keydown', 'keyup']) window.addEventListener(type, () => { window.keyEventsSeen[type]++; }, true);
}

// profileOnDisk.c, built with gcc once a process, at its first MiniBrowser,
// into a directory removed when the process ends.
let profileLibrary = null;
function profileOnDisk() {
  if (profileLibrary) return profileLibrary;
  const dir = mkdtempSync(join(tmpdir(), 'quarvex-webkit-library-'));
  process.on('exit', () => rmSync(dir, { recursive: true, force: true }));
  const library = join(dir, 'profileOnDisk.so');
  execFileSync('gcc', ['-shared', '-fPIC', '-O2', '-o', library,
    fileURLToPath(new URL('profileOnDisk.c', import.meta.url)), '-ldl']);
  return (profileLibrary = library);
}

// A profile on disk for one MiniBrowser, in a directory of its own: its
// website data, with the HTTP cache a player's Safari has, where driven it
// would keep them in memory without one (profileOnDisk.c, loaded into it).
// XDG's directories point there too, so that nothing of one browser is
// found by the next.
function webKitProfile() {
  const library = profileOnDisk();
  const dir = mkdtempSync(join(tmpdir(), 'quarvex-webkit-'));
  try {
    const profile = join(dir, 'profile');
    for (const sub of ['data', 'cache', 'config']) mkdirSync(join(profile, sub), { recursive: true });
    const env = {
      LD_PRELOAD: [library, process.env.LD_PRELOAD].filter(Boolean).join(':'),
      QUARVEX_WEBKIT_PROFILE: profile,
      XDG_DATA_HOME: join(profile, 'data'),
      XDG_CACHE_HOME: join(profile, 'cache'),
      XDG_CONFIG_HOME: join(profile, 'config'),
    };
    return { env, remove: () => rmSync(dir, { recursive: true, force: true, maxRetries: 5 }) };
  } catch (error) {
    rmSync(dir, { recursive: true, force: true });
    throw error;
  }
}

// One MiniBrowser; each page in a window of its own.
class WebKitBrowser {
  static async launch() {
    if (!executables.miniBrowser) throw new Error('no MiniBrowser: libwebkit2gtk-4.1-0 is not installed');
    const profile = webKitProfile();
    let x;
    try {
      x = await startXvfb();
    } catch (error) {
      profile.remove();
      throw error;
    }
    const port = await freePort();
    // The driver starts MiniBrowser with its own environment.
    const driverProcess = spawn(executables.webkitDriver, [`--port=${port}`, '--host=127.0.0.1'],
      { stdio: ['ignore', 'ignore', 'pipe'], env: { ...process.env, ...profile.env, DISPLAY: x.display } });
    let errors = '';
    driverProcess.stderr.on('data', (chunk) => { errors += chunk; });
    const browser = new WebKitBrowser(x, driverProcess, profile);
    try {
      browser.driver = await WebKitBrowser.#session(`http://127.0.0.1:${port}`, driverProcess, () => errors);
      await browser.driver.manage().setTimeouts({ script: driverTimerDelay });
    } catch (error) {
      await browser.close();
      throw error;
    }
    return browser;
  }

  // The driver listens a moment after it starts: a session is asked for
  // until it answers, or it has ended.
  static async #session(server, driverProcess, errors) {
    const capabilities = {
      browserName: 'MiniBrowser',
      'webkitgtk:browserOptions': { binary: executables.miniBrowser, args: ['--automation', '--autoplay-policy=deny'] },
    };
    const started = performance.now();
    for (;;) {
      if (driverProcess.exitCode !== null) throw new Error(`WebKitWebDriver ended: ${errors()}`);
      try {
        return await new Builder().usingServer(server).withCapabilities(capabilities).build();
      } catch (error) {
        if (performance.now() - started > 30000) throw error;
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
    }
  }

  constructor(x, driverProcess, profile) {
    this.x = x;
    this.driverProcess = driverProcess;
    this.profile = profile;
    this.windows = 0;
    this.current = null;
    this.queue = Promise.resolve();
  }

  // The driver sends each command to the window it last switched to: one
  // command at a time, each switched to its page's window first.
  inWindow(handle, command) {
    const run = this.queue.then(async () => {
      if (handle !== null && handle !== this.current) {
        await this.driver.switchTo().window(handle);
        this.current = handle;
      }
      return command();
    });
    this.queue = run.catch(() => {});
    return run;
  }

  // The first page takes the session's window, each later one a new window.
  async newPage() {
    const handle = await this.inWindow(this.current, async () => {
      if (this.windows > 0) await this.driver.switchTo().newWindow('window');
      this.windows++;
      this.current = await this.driver.getWindowHandle();
      return this.current;
    });
    const execute = this.driver.execute.bind(this.driver);
    const inItsWindow = Object.create(this.driver, {
      execute: { value: (command) => this.inWindow(handle, () => execute(command)) },
    });
    const page = new WebKitPage(inItsWindow);
    page.handle = handle;
    return page;
  }

  async close() {
    try {
      await this.driver?.quit();
    } finally {
      this.driverProcess.kill();
      this.x.stop();
      await new Promise((resolve) => {
        if (this.driverProcess.exitCode !== null || this.driverProcess.signalCode !== null) resolve();
        else this.driverProcess.once('exit', resolve);
      });
      this.profile.remove();
    }
  }
}

class WebKitPage {
  constructor(driver) {
    this.driver = driver;
    this.preloads = [];
    this.url = null;
    // The driver keeps a key down between two calls, as a finger does. Its
    // answer may come before the page has the events: each call returns
    // once the page has the event that counts (`awaited`: keydown, keyup
    // or any), as the other engines' drivers do, so that a game held between
    // frames reads the key in the next one it is let through.
    const keys = async (events, awaited) => {
      const seen = () => driver.executeScript('return window.keyEventsSeen ?? null;');
      const before = await seen();
      await events(driver.actions({ async: true })).perform();
      if (!before || !awaited) return;
      const started = performance.now();
      const count = (events) => (awaited === 'any' ? events.keydown + events.keyup : events[awaited]);
      while (count(await seen()) <= count(before)) {
        if (performance.now() - started > 30000) throw new Error(`the page never had the ${awaited} sent`);
        await new Promise((resolve) => setTimeout(resolve, 5));
      }
    };
    // A key already down is sent down again as the player's repeat, which
    // WebKit may let pass without an event. A press waits for either of its
    // events: in full screen WebKit hands the page an F's keyup but not
    // always its keydown (the page still leaves full screen).
    const down = new Set();
    this.keyboard = {
      down: (key) => {
        const awaited = down.has(key) ? null : 'keydown';
        down.add(key);
        return keys((actions) => actions.keyDown(webDriverKey(key)), awaited);
      },
      up: (key) => {
        const awaited = down.delete(key) ? 'keyup' : null;
        return keys((actions) => actions.keyUp(webDriverKey(key)), awaited);
      },
      press: (key) => {
        const awaited = down.delete(key) ? 'keyup' : 'any';
        return keys((actions) => actions.keyDown(webDriverKey(key)).keyUp(webDriverKey(key)), awaited);
      },
    };
  }

  // WebDriver classic runs no script before a page's own: the server that
  // serves the page writes them into it, ahead of everything else.
  // A script may be given as its text, as puppeteer's pages take it.
  async evaluateOnNewDocument(fn, ...args) {
    this.preloads.push(typeof fn === 'string' ? fn : `(${fn})(...${JSON.stringify(args)});`);
  }

  #served() {
    const served = servedAt(new URL(this.url).origin);
    if (!served) throw new Error(`no test server at ${this.url}`);
    return served;
  }

  async goto(url) {
    this.url = url;
    const served = url.startsWith('http') ? servedAt(new URL(url).origin) : null;
    if (served) served.preloads = [`(${keepConsoleLines})();`, `(${countKeyEvents})();`, ...this.preloads];
    await this.driver.get(url);
  }

  // The old document is marked, so that what follows reads the new one.
  async reload() {
    await this.driver.executeScript('window.reloadedFrom = true;');
    await this.driver.navigate().refresh();
    const started = performance.now();
    while (await this.driver.executeScript('return window.reloadedFrom === true || document.readyState === "loading";')) {
      if (performance.now() - started > 60000) throw new Error('the reload never came');
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
  }

  // The window's outer size is what WebDriver sets; the page's is smaller by
  // the window's frame, measured and added.
  async setViewport({ width, height }) {
    for (let attempt = 0; attempt < 3; attempt++) {
      const inner = await this.driver.executeScript('return [innerWidth, innerHeight, outerWidth, outerHeight]');
      if (inner[0] === width && inner[1] === height) return;
      await this.driver.manage().window().setRect({ width: width + inner[2] - inner[0], height: height + inner[3] - inner[1] });
    }
  }

  // No network to switch off: the server stops answering, as a host gone.
  async setOfflineMode(offline) {
    this.offlineServer = offline ? this.#served() : this.offlineServer;
    this.offlineServer?.setOffline(offline);
  }

  async click(selector) {
    const { By } = await import('selenium-webdriver');
    await this.driver.findElement(By.css(selector)).click();
  }

  async close() {}
}

// Whether every page of the browser can be focused at once (chromium
// emulates focus page by page): elsewhere a page brought to the front takes
// the focus from the others, and the game of a page that loses it pauses.
export const pagesFocusedAtOnce = engine === 'chromium';

// A new page in a window of its own, beside the others.
export async function newWindowPage(browser) {
  return engine === 'webkit' ? browser.newPage() : browser.newPage({ type: 'window' });
}

// The page's window brought to the front and focused, for the keys and the
// play that follow; chromium's stays focused whatever comes to the front.
// WebKit's becomes the driver's current window (no window has the focus in
// an X server without a window manager).
export async function focusPage(page) {
  if (engine === 'chromium') return page.emulateFocusedPage(true);
  if (engine === 'firefox') return page.bringToFront();
  return page.driver.switchTo().window(page.handle);
}

// Runs `fn(...args)` in the page and returns its (awaited) result. No user
// gesture: only real key presses may count as the player's first action,
// which is what starts Web Audio.
export async function inPage(page, fn, ...args) {
  const expression = `(async () => JSON.stringify(await (${fn})(...${JSON.stringify(args)})))()`;
  if (engine === 'chromium') {
    const { result, exceptionDetails } = await page.quietSession.send('Runtime.evaluate', {
      expression, awaitPromise: true, returnByValue: true, userGesture: false,
    });
    if (exceptionDetails) {
      throw new Error(`in the page: ${exceptionDetails.exception?.description ?? exceptionDetails.text}`);
    }
    return result.value === undefined ? undefined : JSON.parse(result.value);
  }
  if (engine === 'firefox') {
    // puppeteer's evaluate counts as a user activation over BiDi.
    const result = await page.mainFrame().realms.default.realm.evaluate(expression, true, {
      resultOwnership: 'none', userActivation: false,
    });
    if (result.type === 'exception') {
      throw new Error(`in the page: ${result.exceptionDetails.text}`);
    }
    return result.result.type === 'string' ? JSON.parse(result.result.value) : undefined;
  }
  const text = await page.driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     ${expression}.then(done, (error) => done(JSON.stringify({ thrown: String(error && error.stack || error) })));`);
  const value = text === undefined || text === null ? undefined : JSON.parse(text);
  if (value && typeof value === 'object' && 'thrown' in value && Object.keys(value).length === 1) {
    throw new Error(`in the page: ${value.thrown}`);
  }
  return value;
}

// A new page, its console followed; `beforeLoad` scripts run in it before
// its own, on every load.
export async function newPage(browser, log, { viewport = null, bytesPerSecond = 0, beforeLoad = [] } = {}) {
  const page = await browser.newPage();
  if (viewport) await page.setViewport(viewport);
  if (bytesPerSecond > 0) {
    if (engine !== 'chromium') throw new Error('only chromium slows a page\'s downloads');
    const session = await page.createCDPSession();
    await session.send('Network.enable');
    await session.send('Network.emulateNetworkConditions', {
      offline: false, latency: 0, downloadThroughput: bytesPerSecond, uploadThroughput: bytesPerSecond,
    });
  }
  await page.evaluateOnNewDocument(watchGameLines);
  for (const [fn, ...args] of beforeLoad) await page.evaluateOnNewDocument(fn, ...args);
  if (engine !== 'webkit') {
    // The driver's console (chromium: the DevTools protocol's, Firefox:
    // BiDi's log entries), the browser's own lines with the page's.
    page.consoleLines = [];
    page.on('console', (message) => {
      page.consoleLines.push(message.text());
      log(`page: ${message.text()}`);
    });
    page.on('pageerror', (error) => {
      page.consoleLines.push(`uncaught: ${error.message}`);
      log(`page error: ${error.message}`);
    });
  }
  if (engine === 'chromium') page.quietSession = await page.createCDPSession();
  // The lines of the documents the page showed before its current one,
  // taken as it leaves each.
  page.earlierGameLines = [];
  page.earlierConsoleLines = [];
  for (const leave of ['goto', 'reload', 'close']) {
    const go = page[leave].bind(page);
    page[leave] = async (...args) => {
      const seen = await documentLines(page).catch(() => null);
      if (seen) {
        page.earlierGameLines.push(...seen.game);
        page.earlierConsoleLines.push(...seen.console);
      }
      return go(...args);
    };
  }
  return page;
}

// The lines of the page's current document: the game's, and (WebKit) its
// console's.
async function documentLines(page) {
  return inPage(page, () => ({
    game: window.gameLines ?? [],
    console: window.consoleLines ?? [],
  }));
}

// Everything the page's console said since it loaded.
export async function consoleLines(page) {
  if (engine !== 'webkit') return page.consoleLines;
  return inPage(page, () => window.consoleLines ?? []);
}

// What every document the page showed logged that the game did not print:
// the browser's warnings, the page's own lines, errors nothing caught.
export async function strayConsoleLines(page) {
  const now = await documentLines(page);
  const game = new Set([...page.earlierGameLines, ...now.game]);
  const lines = engine === 'webkit' ? [...page.earlierConsoleLines, ...now.console] : page.consoleLines;
  return lines.filter((line) => !game.has(line));
}

// The window as it is on the screen, a PNG in base64, at one screen pixel
// to a CSS pixel.
export async function viewportPng(page) {
  if (engine === 'chromium') return (await page.quietSession.send('Page.captureScreenshot', { format: 'png' })).data;
  if (engine === 'firefox') return page.screenshot({ encoding: 'base64' });
  return page.driver.takeScreenshot();
}

// Whether the page in the window is the service worker's: with the server
// out of reach, only the worker can have answered for it.
export async function fromServiceWorker(page) {
  return inPage(page, () => navigator.serviceWorker.controller !== null);
}
