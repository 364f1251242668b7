// What the browser benchmarks share: running our tools, the pages around the peers, a local
// server, the browser's processor time, the VP9 peer made from the frames our player shows.
import { spawnSync } from 'node:child_process';
import { existsSync, readFileSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join } from 'node:path';

// Runs a command to its end; its output, or an error with the end of what it said.
export function run(command, args) {
  const done = spawnSync(command, args, { encoding: 'utf8', maxBuffer: 64 << 20 });
  if (done.status !== 0) throw new Error(`${command} failed (${done.status}): ${(done.stderr || '').slice(-2000)}`);
  return done.stdout;
}

// A plain page around `body`, titled like ours.
export function page(title, body) {
  return `<!doctype html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n<title>${title}</title>\n<link rel="icon" href="data:,">\n<meta name="viewport" content="width=device-width, initial-scale=1.0">\n</head>\n<body>\n<h1>${title}</h1>\n${body}\n</body>\n</html>\n`;
}

export const VIDEO_ELEMENT = '<video id="anim" src="anim.webm" autoplay loop muted playsinline style="max-width:100%"></video>';

// Encodes the VP9 peer from `shown` (our lossless export of the frames as the player shows
// them), keeping every frame's time.
export function encodeVideoPeer(shown, target) {
  run('ffmpeg', ['-loglevel', 'error', '-y', '-i', shown, '-fps_mode', 'passthrough', '-c:v', 'libvpx-vp9', '-crf', '32', '-b:v', '0', '-row-mt', '1', '-pix_fmt', 'yuv420p', target]);
}

// Serves `root` on a free local port, uncached, counting the bytes sent.
export async function serve(root) {
  const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.png': 'image/png', '.webp': 'image/webp', '.webm': 'video/webm' };
  const counter = { bytes: 0 };
  const server = createServer((request, response) => {
    const path = join(root, decodeURIComponent(new URL(request.url, 'http://x').pathname));
    if (!path.startsWith(root) || !existsSync(path) || !statSync(path).isFile()) {
      response.writeHead(404).end();
      return;
    }
    const body = readFileSync(path);
    counter.bytes += body.length;
    response.writeHead(200, { 'Content-Type': types[extname(path)] ?? 'application/octet-stream', 'Cache-Control': 'no-cache' });
    response.end(body);
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  return { url: (name) => `http://127.0.0.1:${server.address().port}/${name}`, counter, close: () => new Promise((done) => server.close(done)) };
}

// Processor seconds of the renderers and the GPU process, and the largest renderer's memory.
export async function processes(cdp) {
  const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
  let cpu = 0;
  let memory = 0;
  for (const p of processInfo) {
    if (p.type !== 'renderer' && p.type !== 'GPU') continue;
    cpu += p.cpuTime;
    if (p.type === 'renderer') {
      const rollup = `/proc/${p.id}/smaps_rollup`;
      const pss = existsSync(rollup) ? Number(/^Pss:\s+(\d+)/m.exec(readFileSync(rollup, 'utf8'))?.[1] ?? 0) : 0;
      memory = Math.max(memory, pss * 1024);
    }
  }
  return { cpu, memory };
}

export const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
export const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Paused processor time is a rate per 10 s, measured over a span of whole 10 s windows: the
// browser runs a memory-reducing collection once, about 30 s after a page has loaded (an empty
// page's too), and a single 10 s window holds that collection or not by where it falls.
export const PAUSE_WINDOW_MS = 10_000;

// The seconds of a --pause-seconds option as milliseconds; exits on a span that is not whole
// windows.
export function pauseSpan(seconds) {
  const ms = 1000 * Number(seconds);
  if (!(ms >= PAUSE_WINDOW_MS) || ms % PAUSE_WINDOW_MS !== 0) {
    console.error('--pause-seconds: a multiple of 10');
    process.exit(2);
  }
  return ms;
}

// The processor time (see processes) of each 10 s window over `span` ms, from `start` (a
// reading of processes); and the last reading.
export async function pausedWindows(cdp, start, span) {
  const windows = [];
  let last = start;
  for (let waited = 0; waited < span; waited += PAUSE_WINDOW_MS) {
    await sleep(PAUSE_WINDOW_MS);
    const now = await processes(cdp);
    windows.push(now.cpu - last.cpu);
    last = now;
  }
  return { windows, last };
}
