// A static file server for the browser build, on the loopback address only,
// at a port the system picks.
import { createHash } from 'node:crypto';
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';

// What a host says each of the build's files is.
export const contentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.webmanifest': 'application/manifest+json',
};

// The servers of this process, by origin.
const servers = new Map();
export const servedAt = (origin) => servers.get(origin);

// Scripts written into each page served ahead of its own, for an engine that
// cannot run them before a page's scripts by itself.
function withPreloads(body, preloads) {
  if (preloads.length === 0) return body;
  const scripts = preloads.map((script) => `<script>${script}</script>`).join('\n');
  const text = body.toString('utf8');
  const head = text.indexOf('<head>');
  if (head < 0) throw new Error('a page without <head>');
  return Buffer.from(`${text.slice(0, head + 6)}\n${scripts}${text.slice(head + 6)}`);
}

// `under` is the path the directory is hosted at ('/some/dir/'); a request
// outside it is refused and kept in `strays`. `root` may be changed while
// serving, as a host would put a new build in the old one's place.
// setOffline(true) drops every connection and each new one, as a network
// gone would. With `validators`, each answer carries an ETag and the browser
// may keep it, to be asked again (304 when unchanged), as most hosts do;
// without, nothing is kept.
export async function serveDirectory(root, { under = '/', validators = false } = {}) {
  // `sent`: each file answered and its bytes, in order.
  const served = { root, strays: [], preloads: [], offline: false, sent: [] };
  const server = createServer(async (request, response) => {
    if (served.offline) {
      request.socket.destroy();
      return;
    }
    const whole = normalize(decodeURIComponent(new URL(request.url, 'http://localhost').pathname));
    if (whole.includes('..')) {
      response.writeHead(403).end();
      return;
    }
    if (!whole.startsWith(under)) {
      served.strays.push(whole);
      response.writeHead(404).end();
      return;
    }
    const path = whole.slice(under.length);
    try {
      const file = path === '' ? 'quarvex.html' : path;
      let body = await readFile(join(served.root, file));
      if (extname(file) === '.html') body = withPreloads(body, served.preloads);
      const tag = `"${createHash('sha1').update(body).digest('hex')}"`;
      if (validators && request.headers['if-none-match'] === tag) {
        served.sent.push({ file, bytes: 0 });
        response.writeHead(304, { ETag: tag, 'Cache-Control': 'no-cache' }).end();
        return;
      }
      response.writeHead(200, {
        'Content-Type': contentTypes[extname(file)] ?? 'application/octet-stream',
        ...(validators ? { ETag: tag, 'Cache-Control': 'no-cache' } : { 'Cache-Control': 'no-store' }),
      });
      served.sent.push({ file, bytes: body.length });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  served.origin = `http://127.0.0.1:${server.address().port}`;
  served.url = `${served.origin}${under}quarvex.html`;
  served.setOffline = (offline) => {
    served.offline = offline;
    if (offline) server.closeAllConnections();
  };
  servers.set(served.origin, served);
  served.close = () => new Promise((resolve) => {
    servers.delete(served.origin);
    server.closeAllConnections();
    server.close(resolve);
  });
  return served;
}
