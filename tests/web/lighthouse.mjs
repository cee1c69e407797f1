// Lighthouse on the browser version, as a phone on a slow network would
// load it: its default mobile settings (a mid-range phone's processor and a
// slow 4G link, simulated) in Debian's chromium, the page served from this
// machine with gzip as a real host would. Prints the Performance, Best
// practices and Accessibility scores, the main metrics and what each
// category holds against the page; asserts nothing.
//
// Usage: node lighthouse.mjs <web build dir> [trace.json]
// With a second argument, the run's trace is written there, for chromium's
// performance panel: what each long task really was.
import { createServer } from 'node:http';
import { readFile, stat, writeFile } from 'node:fs/promises';
import { extname, join, normalize, resolve } from 'node:path';
import { createHash } from 'node:crypto';
import { gzipSync } from 'node:zlib';
import { loadavg } from 'node:os';

import lighthouse from 'lighthouse';
import puppeteer from 'puppeteer-core';

import { chromium } from './lib/game.mjs';
import { contentTypes } from './lib/server.mjs';

const webBuild = resolve(process.argv[2] ?? 'build-web');
const traceFile = process.argv[3];

// Every file gzipped once, as a host compresses them ahead of time, with a
// validator so that a second request may be answered 304.
async function serveCompressed(root) {
  const packed = new Map();
  const server = createServer(async (request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://localhost').pathname));
    const name = path === '/' ? 'quarvex.html' : path.slice(1);
    if (name.includes('..') || name.includes('/')) {
      response.writeHead(404).end();
      return;
    }
    try {
      const file = join(root, name);
      const { mtimeMs } = await stat(file);
      let kept = packed.get(name);
      if (!kept || kept.mtimeMs !== mtimeMs) {
        const raw = await readFile(file);
        kept = { mtimeMs, body: gzipSync(raw, { level: 9 }),
                 etag: `"${createHash('sha256').update(raw).digest('hex').slice(0, 16)}"` };
        packed.set(name, kept);
      }
      const headers = {
        'Content-Type': contentTypes[extname(name)] ?? 'application/octet-stream',
        'Cache-Control': 'no-cache',
        ETag: kept.etag,
        Vary: 'Accept-Encoding',
      };
      if (request.headers['if-none-match'] === kept.etag) {
        response.writeHead(304, headers).end();
        return;
      }
      if (/\bgzip\b/.test(request.headers['accept-encoding'] ?? '')) {
        response.writeHead(200, { ...headers, 'Content-Encoding': 'gzip', 'Content-Length': kept.body.length });
        response.end(kept.body);
      } else {
        const raw = await readFile(file);
        response.writeHead(200, { ...headers, 'Content-Length': raw.length });
        response.end(raw);
      }
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  return {
    url: `http://127.0.0.1:${server.address().port}/quarvex.html`,
    close: () => new Promise((done) => server.close(done)),
  };
}

const seconds = (audit) => `${(audit.numericValue / 1000).toFixed(2)} s`;
const milliseconds = (audit) => `${audit.numericValue.toFixed(0)} ms`;

async function main() {
  const server = await serveCompressed(webBuild);
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    args: ['--no-sandbox', '--remote-debugging-port=0', '--mute-audio'],
  });
  try {
    console.log(`load average: ${loadavg().map((load) => load.toFixed(1)).join(' ')}`);
    const port = Number(new URL(browser.wsEndpoint()).port);
    const result = await lighthouse(server.url, {
      port,
      output: 'json',
      logLevel: 'error',
      onlyCategories: ['performance', 'best-practices', 'accessibility'],
    });
    const { categories, audits } = result.lhr;
    if (traceFile) await writeFile(traceFile, JSON.stringify(result.artifacts.Trace));
    if (result.lhr.runtimeError) console.log(`Lighthouse runtime error: ${result.lhr.runtimeError.message}`);
    const score = (id) => (categories[id].score === null ? 'none' : Math.round(categories[id].score * 100));
    console.log(`Lighthouse ${result.lhr.lighthouseVersion}, mobile, served with gzip: ` +
      `Performance ${score('performance')}, Best practices ${score('best-practices')}, ` +
      `Accessibility ${score('accessibility')}`);
    console.log(`first contentful paint ${seconds(audits['first-contentful-paint'])}, ` +
      `largest contentful paint ${seconds(audits['largest-contentful-paint'])}, ` +
      `speed index ${seconds(audits['speed-index'])}, ` +
      `total blocking time ${milliseconds(audits['total-blocking-time'])}, ` +
      `cumulative layout shift ${audits['cumulative-layout-shift'].numericValue.toFixed(3)}, ` +
      `time to interactive ${seconds(audits.interactive)}`);
    console.log(`main-thread work ${seconds(audits['mainthread-work-breakdown'])}, ` +
      `script execution ${seconds(audits['bootup-time'])}, ` +
      `bytes downloaded ${(audits['total-byte-weight'].numericValue / 1024).toFixed(0)} KiB, ` +
      `longest tasks ${(audits['long-tasks']?.details?.items ?? []).slice(0, 5)
        .map((task) => `${task.duration.toFixed(0)} ms (${task.url.split('/').pop() || 'page'}` +
          ` at ${(task.startTime / 1000).toFixed(1)} s)`).join(', ') || 'none'}`);
    // What keeps a category from 100: each audit that counts and failed.
    for (const id of ['performance', 'best-practices', 'accessibility']) {
      const failed = categories[id].auditRefs
        .filter((ref) => ref.weight > 0 && audits[ref.id].score !== null && audits[ref.id].score < 1)
        .map((ref) => `${ref.id} (${Math.round(audits[ref.id].score * 100)})`);
      console.log(`${categories[id].title}, short of full marks: ${failed.join(', ') || 'nothing'}`);
    }
    const logged = audits['errors-in-console']?.details?.items ?? [];
    logged.forEach((item) => console.log(`console error: ${item.description}`));
  } finally {
    await browser.close();
    await server.close();
  }
}

await main();
