#!/usr/bin/env node
// The viewer's side of an animation, measured in headless Chromium on the real recordings: our
// page (PNG and WebP sheet) beside an animated WebP in an <img> and a VP9 <video> of the same
// frames (those the player shows, rendered by our exporter), both encoded by the ffmpeg command
// line here. For each: the bytes the page loads, the
// time to the first frame (on the machine, and over a link of 20 Mbit/s and 40 ms), the
// renderer's memory, renderer and GPU processor time per 20 s playing and per 10 s paused (over
// 30 s), how late the picture is after 20 s, and the time of a seek to 5 %, 50 % and 95 %.
// Paused time is measured twice: from 1 s after the pause (the paused state, the target) and
// from the moment of the pause (which also catches the collection of what playing left
// behind); each 10 s from 1 s after the pause is shown too. Then a long
// recording in pieces plays on a phone-sized screen (390 x 844 at 3 device pixels per pixel),
// whose screenshot is kept. All figures come from this one run; ratios are ours / theirs.
// --compare-player runs our pages a second time with another copy of the player script (say,
// the one of an earlier build), in the same browser, for an A/B comparison of the two. The
// first frame is the median of several loads of each page, the formats taking turns.
//
// usage: viewer_bench.mjs --cli PATH --recordings DIR [--frames N] [--terminal-frames N]
//                         [--artifacts DIR] [--play-seconds S] [--pause-seconds S]
//                         [--only terminal|browser|widgets ...] [--compare-player FILE]
import { chromium } from 'playwright-core';
import { copyFileSync, cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { parseArgs } from 'node:util';
import { encodeVideoPeer, median, page, pausedWindows, pauseSpan, PAUSE_WINDOW_MS, processes, run, serve, sleep, VIDEO_ELEMENT } from './bench_harness.mjs';

const { values: options } = parseArgs({
  options: {
    cli: { type: 'string' },
    recordings: { type: 'string' },
    frames: { type: 'string', default: '200' },
    'terminal-frames': { type: 'string', default: '150' },
    artifacts: { type: 'string', default: 'build-bench/artifacts' },
    'play-seconds': { type: 'string', default: '20' },
    'pause-seconds': { type: 'string', default: '30' },
    only: { type: 'string', multiple: true },
    'compare-player': { type: 'string' },
  },
});
if (!options.cli || !options.recordings) {
  console.error('usage: viewer_bench.mjs --cli PATH --recordings DIR [--frames N] [--terminal-frames N]');
  process.exit(2);
}
const PLAY_MS = 1000 * Number(options['play-seconds']);
const PAUSE_MS = pauseSpan(options['pause-seconds']);
const LINK = { latency: 40, throughput: 20e6 / 8 };
const FIRST_FRAME_ROUNDS = 5;
const PIECE_SIDE = 4096;

// ---- the animations of one recording

function framesOf(manifest, count) {
  const { frames } = JSON.parse(readFileSync(manifest, 'utf8'));
  return frames.slice(0, count);
}

// Our animation, and the two peers made from the same frames.
function prepare(name, folder, frames, out) {
  const manifest = join(out, 'manifest.json');
  writeFileSync(manifest, JSON.stringify({ frames: frames.map((f) => ({ ...f, image: resolve(folder, f.image) })) }));
  const formats = [];
  for (const sheet of ['png', 'webp']) {
    const dir = join(out, 'ours-' + sheet);
    run(options.cli, ['generate', manifest, '-o', join(dir, 'anim.html'), '--id', '1', '--quiet', '--sheet', sheet, '--title', name]);
    formats.push({ label: `ours, ${sheet.toUpperCase()} sheet`, kind: 'ours', dir, file: 'anim.html', sheet });
    if (options['compare-player']) {
      const other = dir + '-other-player';
      cpSync(dir, other, { recursive: true });
      copyFileSync(options['compare-player'], join(other, 'tesselink.js'));
      formats.push({ label: `other player, ${sheet.toUpperCase()}`, kind: 'ours', dir: other, file: 'anim.html', sheet, other: true });
    }
  }
  // The peers show the frames our page shows: the cursor drawn, smoothed and timed as the player
  // shows it. Our exporter renders them losslessly (APNG, each frame for its own time), and the
  // ffmpeg command line encodes that, keeping every frame's time.
  const shown = join(out, 'shown.apng');
  run(options.cli, ['export', manifest, '-o', shown, '--quiet']);
  const input = ['-loglevel', 'error', '-y', '-i', shown, '-fps_mode', 'passthrough'];
  const webpDir = join(out, 'webp');
  mkdirSync(webpDir);
  run('ffmpeg', [...input, '-c:v', 'libwebp_anim', '-lossless', '1', '-loop', '0', join(webpDir, 'anim.webp')]);
  writeFileSync(join(webpDir, 'index.html'), page(name, '<img id="anim" src="anim.webp" alt="" style="max-width:100%">'));
  formats.push({ label: 'animated WebP <img>', kind: 'img', dir: webpDir, file: 'index.html' });
  const videoDir = join(out, 'vp9');
  mkdirSync(videoDir);
  encodeVideoPeer(shown, join(videoDir, 'anim.webm'));
  writeFileSync(join(videoDir, 'index.html'), page(name, VIDEO_ELEMENT));
  formats.push({ label: 'VP9 <video>', kind: 'video', dir: videoDir, file: 'index.html' });
  return formats;
}

// Width and height of a PNG or lossless WebP picture, from its header.
function pictureSize(path) {
  const b = readFileSync(path);
  if (b.toString('latin1', 1, 4) === 'PNG') return [b.readUInt32BE(16), b.readUInt32BE(20)];
  if (b.toString('latin1', 12, 16) === 'VP8L') {
    const bits = b.readUInt32LE(21);
    return [(bits & 0x3fff) + 1, ((bits >> 14) & 0x3fff) + 1];
  }
  throw new Error(`${path}: not a PNG or lossless WebP picture`);
}

function sheetPieces(format) {
  return readdirSync(format.dir)
    .filter((name) => /^anim(-\d+)?\.(png|webp)$/.test(name))
    .map((name) => pictureSize(join(format.dir, name)));
}

// ---- in the page

const FIRST_FRAME_SEEN = 'viewer-bench: first frame seen';

// Notes when the first frame reaches the screen: the animation frame after our canvas is
// first drawn on (by the page, or by the player's worker, which says so when it has drawn its
// first frame), the first animation frame that can draw the <img> (an animated image shows
// its first frame before it has all arrived), the video's first frame callback.
function watchFirstFrame(seenText) {
  window.firstFrame = null;
  const seen = (at) => {
    if (window.firstFrame !== null) return;
    window.firstFrame = at;
    console.log(seenText);
  };
  const NativeWorker = window.Worker;
  if (NativeWorker) {
    window.Worker = function (...args) {
      const worker = new NativeWorker(...args);
      worker.addEventListener('message', (e) => {
        if (e.data && e.data.drawn !== undefined && window.firstDraw === undefined) {
          window.firstDraw = performance.now();
          requestAnimationFrame(() => seen(performance.now()));
        }
      });
      return worker;
    };
  }
  const draw = CanvasRenderingContext2D.prototype.drawImage;
  CanvasRenderingContext2D.prototype.drawImage = function (...args) {
    if (this.canvas.id.startsWith('TL_canva_')) {
      CanvasRenderingContext2D.prototype.drawImage = draw;
      window.firstDraw = performance.now();
      requestAnimationFrame(() => seen(performance.now()));
    }
    return draw.apply(this, args);
  };
  const probe = () => {
    const media = document.getElementById('anim');
    if (media instanceof HTMLVideoElement) {
      media.requestVideoFrameCallback((now) => seen(now));
      return;
    }
    if (media instanceof HTMLImageElement) {
      const context = Object.assign(document.createElement('canvas'), { width: 4, height: 4 }).getContext('2d', { willReadFrequently: true });
      const look = () => {
        if (media.naturalWidth > 0) {
          context.drawImage(media, 0, 0, 4, 4);
          if (context.getImageData(0, 0, 4, 4).data.some((v, i) => i % 4 === 3 && v > 0)) {
            seen(performance.now());
            return;
          }
        }
        requestAnimationFrame(look);
      };
      requestAnimationFrame(look);
    }
  };
  document.addEventListener('DOMContentLoaded', probe);
}

async function openFormat(browser, server, format, { throttled = false, viewport } = {}) {
  const context = await browser.newContext({ viewport: viewport?.size ?? { width: 1400, height: 1000 }, deviceScaleFactor: viewport?.scale, isMobile: viewport?.mobile, hasTouch: viewport?.mobile });
  const tab = await context.newPage();
  const errors = [];
  tab.on('pageerror', (e) => errors.push(e.message));
  tab.on('crash', () => errors.push('the page crashed'));
  await tab.addInitScript(watchFirstFrame, FIRST_FRAME_SEEN);
  if (throttled) {
    const cdp = await context.newCDPSession(tab);
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: LINK.latency, downloadThroughput: LINK.throughput, uploadThroughput: LINK.throughput });
  }
  // The page says when it has seen its first frame: asking it (waitForFunction) would run the
  // automation's own script on the page's thread while the page loads (68 ms in a traced load
  // here), holding up a page whose first frame needs its thread more than a peer's does.
  const seen = tab.waitForEvent('console', { predicate: (message) => message.text() === FIRST_FRAME_SEEN, timeout: 120_000 });
  await tab.goto(server.url(format.file), { waitUntil: 'commit' });
  await seen;
  return { context, tab, errors, firstFrame: await tab.evaluate(() => window.firstFrame) };
}

// The promise's value, or a failure when it takes longer than `ms`.
const within = (ms, promise) => Promise.race([promise, sleep(ms).then(() => { throw new Error(`no answer in ${ms / 1000} s`); })]);

// The media clock of a playing animation, read from outside: for ours, the moment a new frame
// appears (drawn when due, to within a display frame) and that frame's start; for the video, its
// current time. Taken once playback is under way, so that a start held for the sheet's later
// pieces or the video's buffering does not count as lateness.
async function anchor(kind) {
  if (kind === 'ours') {
    const durations = Tesselink_blocs_durations['1'];
    const starts = [0];
    for (const d of durations) starts.push(starts.at(-1) + Math.max(0, d));
    const was = Tesselink_progressvalue['1'];
    for (let waited = 0; Tesselink_progressvalue['1'] === was && waited < 600; waited++) {
      await new Promise((done) => requestAnimationFrame(done));
    }
    window.anchor = { wall: performance.now(), media: starts[Tesselink_progressvalue['1'] - 1] };
  } else if (kind === 'video') {
    window.anchor = { wall: performance.now(), media: document.getElementById('anim').currentTime * 1000 };
  }
}

// How late the picture is, in milliseconds, against the anchor: how long ago the frame on screen
// should have given way to the next one (0 when it is the frame due).
function lateness(kind) {
  const wrap = (value, total) => ((value % total) + total) % total;
  if (kind === 'ours') {
    const durations = Tesselink_blocs_durations['1'];
    const speed = Tesselink_delay['1'];
    const starts = [0];
    for (const d of durations) starts.push(starts.at(-1) + Math.max(0, d));
    const total = starts.at(-1);
    const local = wrap(window.anchor.media + (performance.now() - window.anchor.wall) * speed, total);
    const shown = Tesselink_progressvalue['1'] - 1;
    const late = wrap(local - starts[shown + 1], total);
    return late > total / 2 ? 0 : late;
  }
  if (kind === 'video') {
    const video = document.getElementById('anim');
    const total = video.duration * 1000;
    const late = wrap(window.anchor.media + (performance.now() - window.anchor.wall) - video.currentTime * 1000, total);
    return late > total / 2 ? 0 : late;
  }
  return null;
}

function pause(kind) {
  if (kind === 'ours') Tesselink_pp('1');
  if (kind === 'video') document.getElementById('anim').pause();
}

// The time from a seek to the animation frame that shows its result.
async function seek([kind, fraction]) {
  const start = performance.now();
  if (kind === 'ours') {
    const durations = Tesselink_blocs_durations['1'];
    const total = durations.reduce((a, d) => a + Math.max(0, d), 0);
    let frame = 0;
    for (let sum = 0; frame < durations.length - 1 && sum + durations[frame] <= fraction * total; frame++) sum += durations[frame];
    SetTessProgress('1', frame);
    // Where a worker draws, the seek is done once it has drawn: reading the picture waits for
    // that (and adds the read, so this is an upper bound).
    if (window.Tesselink_picture) await Tesselink_picture('1');
    await new Promise((done) => requestAnimationFrame(done));
  } else {
    const video = document.getElementById('anim');
    video.currentTime = fraction * video.duration;
    await new Promise((done) => video.addEventListener('seeked', done, { once: true }));
    // A paused video presents the frame sought to with its next composited frame; when the
    // frame callback does not come (a headless browser may not present it), the first
    // animation frame after the seek ended stands for it.
    const nextFrame = new Promise((done) => requestAnimationFrame(() => done(performance.now())));
    const presented = await Promise.race([
      new Promise((done) => video.requestVideoFrameCallback(() => done(performance.now()))),
      new Promise((done) => setTimeout(() => done(null), 1000)),
    ]);
    return (presented ?? (await nextFrame)) - start;
  }
  return performance.now() - start;
}

// ---- one format

// The time to the first frame of every format, on the machine and over the slow link, each
// page loaded FIRST_FRAME_ROUNDS times (a fresh context, so a fresh cache, each time) and the
// formats taking turns, in the other order every other round, so that a slower stretch of a
// busy machine falls on all of them alike. Keeps every figure: the report gives the median and
// the spread.
async function firstFrames(browser, formats) {
  const servers = await Promise.all(formats.map((f) => serve(f.dir)));
  const figures = formats.map(() => ({ local: [], throttled: [] }));
  try {
    for (let round = 0; round < FIRST_FRAME_ROUNDS; round++) {
      const order = formats.map((f, i) => i);
      if (round % 2) order.reverse();
      for (const throttled of [false, true]) {
        for (const i of order) {
          const opened = await openFormat(browser, servers[i], formats[i], { throttled });
          figures[i][throttled ? 'throttled' : 'local'].push(opened.firstFrame);
          await opened.context.close();
        }
      }
    }
  } finally {
    await Promise.all(servers.map((s) => s.close()));
  }
  return figures;
}

async function measure(browser, cdp, format, first) {
  console.log(`  ${format.label} ...`);
  const server = await serve(format.dir);
  const result = { label: format.label, kind: format.kind, other: !!format.other };
  result.firstFrames = first.local;
  result.firstFramesThrottled = first.throttled;
  result.firstFrame = median(first.local);
  result.firstFrameThrottled = median(first.throttled);
  try {
    server.counter.bytes = 0;
    const { context, tab, errors } = await openFormat(browser, server, format);
    await sleep(2000);
    await tab.evaluate(anchor, format.kind);
    const before = await processes(cdp);
    await sleep(PLAY_MS);
    const playing = await processes(cdp);
    result.lateness = await tab.evaluate(lateness, format.kind);
    result.memory = playing.memory;
    result.cpuPlaying = playing.cpu - before.cpu;
    result.bytes = server.counter.bytes;
    if (format.kind !== 'img') {
      await tab.evaluate(pause, format.kind);
      const atPause = await processes(cdp);
      await sleep(1000);
      const settled = await processes(cdp);
      const { windows, last } = await pausedWindows(cdp, settled, PAUSE_MS);
      result.pausedWindows = windows;
      result.cpuPaused = ((last.cpu - settled.cpu) * PAUSE_WINDOW_MS) / PAUSE_MS;
      result.cpuPausing = ((last.cpu - atPause.cpu) * PAUSE_WINDOW_MS) / (PAUSE_MS + 1000);
      result.seeks = [];
      for (const fraction of [0.95, 0.5, 0.05]) {
        result.seeks.push(await within(15_000, tab.evaluate(seek, [format.kind, fraction])).catch((e) => (errors.push(`seek to ${fraction}: ${e.message}`), null)));
      }
    }
    result.errors = errors;
    await context.close();
  } finally {
    await server.close();
  }
  return result;
}

// ---- report

const ms = (v) => (v === null || v === undefined ? '-' : v.toFixed(0));
const s = (v) => (v === null || v === undefined ? '-' : v.toFixed(2));
const mib = (v) => (v === undefined ? '-' : (v / 2 ** 20).toFixed(0));

function report(name, frames, results, pieces) {
  console.log(`\n${name}, ${frames} frames; sheet pieces (w x h): ${pieces.map((p) => p.join('x')).join(', ')}`);
  console.log(`  (cpu pause: per 10 s over ${PAUSE_MS / 1000} s from 1 s after the pause; from pause: per 10 s from the moment of the pause)`);
  console.log(`${'format'.padEnd(22)}${'KiB'.padStart(8)}${'first ms'.padStart(10)}${'slow ms'.padStart(9)}${'MiB'.padStart(6)}${'cpu play'.padStart(10)}${'cpu pause'.padStart(10)}${'from pause'.padStart(11)}${'late ms'.padStart(9)}${'seek 5/50/95 ms'.padStart(17)}`);
  for (const r of results) {
    const seeks = r.seeks ? [r.seeks[2], r.seeks[1], r.seeks[0]].map(ms).join('/') : '-';
    console.log(`${r.label.padEnd(22)}${(r.bytes / 1024).toFixed(0).padStart(8)}${ms(r.firstFrame).padStart(10)}${ms(r.firstFrameThrottled).padStart(9)}${mib(r.memory).padStart(6)}${s(r.cpuPlaying).padStart(10)}${s(r.cpuPaused).padStart(10)}${s(r.cpuPausing).padStart(11)}${ms(r.lateness).padStart(9)}${seeks.padStart(17)}`);
    if (r.errors?.length) console.log(`  page errors: ${r.errors.join('; ')}`);
  }
  console.log('  paused, each 10 s from 1 s after the pause:');
  for (const r of results.filter((x) => x.pausedWindows)) console.log(`    ${r.label.padEnd(22)}${r.pausedWindows.map(s).join(' / ')}`);
  const spread = (values) => `${ms(median(values))} (${ms(Math.min(...values))}-${ms(Math.max(...values))})`;
  console.log(`  first frame, median (min-max) of ${FIRST_FRAME_ROUNDS} loads each, in turns: on the machine / 20 Mbit/s, 40 ms`);
  for (const r of results) console.log(`    ${r.label.padEnd(22)}${spread(r.firstFrames).padStart(18)} /${spread(r.firstFramesThrottled).padStart(18)}`);
  const webp = results.find((r) => r.kind === 'img');
  const video = results.find((r) => r.kind === 'video');
  for (const ours of results.filter((r) => r.kind === 'ours')) {
    console.log(`  ${ours.label} / animated WebP: bytes ${(ours.bytes / webp.bytes).toFixed(2)}, first frame ${(ours.firstFrame / webp.firstFrame).toFixed(2)} (throttled ${(ours.firstFrameThrottled / webp.firstFrameThrottled).toFixed(2)}), CPU playing ${(ours.cpuPlaying / webp.cpuPlaying).toFixed(2)}; / VP9: bytes ${(ours.bytes / video.bytes).toFixed(2)}, CPU playing ${(ours.cpuPlaying / video.cpuPlaying).toFixed(2)}, paused ${(ours.cpuPaused / Math.max(video.cpuPaused, 0.01)).toFixed(2)} (from the pause ${(ours.cpuPausing / Math.max(video.cpuPausing, 0.01)).toFixed(2)})`);
  }
  for (const other of results.filter((r) => r.other)) {
    const ours = results.find((r) => r.kind === 'ours' && !r.other && r.label.includes(other.label.split(', ')[1]));
    console.log(`  this player / ${other.label}: first frame ${(ours.firstFrame / other.firstFrame).toFixed(2)} (throttled ${(ours.firstFrameThrottled / other.firstFrameThrottled).toFixed(2)}), CPU playing ${(ours.cpuPlaying / other.cpuPlaying).toFixed(2)}, paused ${(ours.cpuPaused / Math.max(other.cpuPaused, 0.01)).toFixed(2)} (from the pause ${(ours.cpuPausing / Math.max(other.cpuPausing, 0.01)).toFixed(2)})`);
  }
}

function targets(all) {
  const ours = all.flatMap(({ results }) => results.filter((r) => r.kind === 'ours' && !r.other).map((r) => ({ r, results: all.find((a) => a.results.includes(r)).results })));
  const checks = [
    ['lateness after 20 s <= one display frame (17 ms)', ours.every(({ r }) => r.lateness <= 17)],
    [`paused CPU <= 0.1 s per 10 s (over ${PAUSE_MS / 1000} s from 1 s after the pause)`, ours.every(({ r }) => r.cpuPaused <= 0.1)],
    [`paused CPU <= 0.1 s per 10 s (over ${PAUSE_MS / 1000 + 1} s from the moment of the pause)`, ours.every(({ r }) => r.cpuPausing <= 0.1)],
    ['first frame <= the animated WebP\'s (on the machine)', ours.every(({ r, results }) => r.firstFrame <= results.find((x) => x.kind === 'img').firstFrame)],
    ['first frame <= the animated WebP\'s (20 Mbit/s, 40 ms)', ours.every(({ r, results }) => r.firstFrameThrottled <= results.find((x) => x.kind === 'img').firstFrameThrottled)],
    ['every seek <= 100 ms', ours.every(({ r }) => r.seeks.every((v) => v !== null && v <= 100))],
    ['no sheet piece over 4,096 px a side', all.every(({ pieces }) => pieces.every(([w, h]) => w <= PIECE_SIDE && h <= PIECE_SIDE))],
    ['playing CPU below every peer\'s', ours.every(({ r, results }) => results.filter((x) => x.kind !== 'ours').every((x) => r.cpuPlaying < x.cpuPlaying))],
  ];
  console.log('\nTargets');
  for (const [text, met] of checks) console.log(`  ${met ? 'met    ' : 'NOT MET'}  ${text}`);
}

// A long recording in pieces on a phone-sized screen: it must play, fit the screen, and show.
async function phone(browser, format, artifacts) {
  const server = await serve(format.dir);
  try {
    const viewport = { size: { width: 390, height: 844 }, scale: 3, mobile: true };
    const { context, tab, errors } = await openFormat(browser, server, format, { viewport });
    await sleep(5000);
    const state = await tab.evaluate(() => ({
      shown: Tesselink_progressvalue['1'] - 1,
      pieces: Array.isArray(Tesselink_img_src['1']) ? Tesselink_img_src['1'].length : 1,
      width: document.getElementById('TL_canva_1').getBoundingClientRect().width,
    }));
    mkdirSync(artifacts, { recursive: true });
    const shot = join(artifacts, 'viewer-phone.png');
    await tab.screenshot({ path: shot });
    console.log(`\nPhone (390 x 844, 3 device pixels per pixel): ${format.label} of ${state.pieces} pieces, frame ${state.shown} after 5 s, ` +
      `shown ${state.width.toFixed(0)} px wide; ${errors.length ? 'errors: ' + errors.join('; ') : 'no page error'}; screenshot ${shot}`);
    await context.close();
  } finally {
    await server.close();
  }
}

async function main() {
  const recordings = resolve(options.recordings);
  const work = mkdtempSync(join(tmpdir(), 'tesselink-viewer-bench-'));
  const chosen = [
    ['terminal', Number(options['terminal-frames'])],
    ['browser', Number(options.frames)],
    ['widgets', Number(options.frames)],
  ].filter(([name]) => !options.only || options.only.includes(name));
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM_PATH || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--no-first-run', '--autoplay-policy=no-user-gesture-required'],
  });
  const cdp = await browser.newBrowserCDPSession();
  const all = [];
  let longest = null;
  try {
    for (const [name, count] of chosen) {
      const manifest = join(recordings, name, 'manifest.json');
      if (!existsSync(manifest)) throw new Error(`${manifest} is missing: bash scripts/bench.sh real records it`);
      const frames = framesOf(manifest, count);
      const out = join(work, name);
      mkdirSync(out, { recursive: true });
      console.log(`${name}: ${frames.length} frames ...`);
      const formats = prepare(name, dirname(manifest), frames, out);
      const pieces = formats.filter((f) => f.kind === 'ours').flatMap(sheetPieces);
      const results = [];
      console.log(`  first frames, ${FIRST_FRAME_ROUNDS} rounds ...`);
      const first = await firstFrames(browser, formats);
      for (const [i, format] of formats.entries()) results.push(await measure(browser, cdp, format, first[i]));
      report(name, frames.length, results, pieces);
      all.push({ name, results, pieces });
      const png = formats[0];
      const count0 = sheetPieces(png).length;
      if (!longest || count0 > longest.count) longest = { format: png, count: count0 };
    }
    targets(all);
    if (longest.count > 1) await phone(browser, longest.format, resolve(options.artifacts));
    else console.log('\nPhone: no recording of this set needs pieces');
  } finally {
    await browser.close();
    rmSync(work, { recursive: true, force: true });
  }
}

await main();
