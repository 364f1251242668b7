// Serves one folder over HTTP on the loopback address, so that the canvas may be read back
// (pictures from file:// addresses taint a canvas).
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, sep } from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.png': 'image/png',
  '.gif': 'image/gif',
  '.webp': 'image/webp',
  '.apng': 'image/apng',
  '.mp4': 'video/mp4',
  '.webm': 'video/webm',
};

// hold(name) keeps the answers for that file back until the function it returns is called.
export async function serveFolder(root) {
  const held = new Map();
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    await held.get(path.slice(1))?.promise;
    const file = normalize(join(root, path));
    if (!file.startsWith(root + sep)) {
      response.writeHead(403).end();
      return;
    }
    try {
      const body = await readFile(file);
      response.writeHead(200, {
        'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream',
        'Cache-Control': 'no-store',
      });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: (name) => `http://127.0.0.1:${server.address().port}/${name}`,
    hold: (name) => {
      let release;
      const promise = new Promise((resolve) => (release = resolve));
      held.set(name, { promise });
      return () => {
        held.delete(name);
        release();
      };
    },
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}
