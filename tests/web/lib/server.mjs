// A static file server for the browser build, on the loopback address only,
// at a port the system picks.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';

const contentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.webmanifest': 'application/manifest+json',
};

// `under` is the path the directory is hosted at ('/some/dir/'); a request
// outside it is refused and kept in `strays`. `root` may be changed while
// serving, as a host would put a new build in the old one's place.
export async function serveDirectory(root, { under = '/' } = {}) {
  const served = { root, strays: [] };
  const server = createServer(async (request, response) => {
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
      const body = await readFile(join(served.root, path === '' ? 'quarvex.html' : path));
      response.writeHead(200, {
        'Content-Type': contentTypes[extname(path)] ?? 'application/octet-stream',
        'Cache-Control': 'no-store',
      });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  served.origin = `http://127.0.0.1:${server.address().port}`;
  served.url = `${served.origin}${under}quarvex.html`;
  served.close = () => new Promise((resolve) => server.close(resolve));
  return served;
}
