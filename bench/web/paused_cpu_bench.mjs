#!/usr/bin/env node
// Where the processor time of a paused page goes: in one headless Chromium, side by side and in
// turns, the renderer and GPU processor time per 10 s (over 30 s from 1 s after the pause,
// and in each 10 s of it: the browser collects memory once about 30 s after a page has loaded,
// an empty page's too, and the window that holds that moment shows it) of
//   - an empty page (the browser's own floor in this harness),
//   - a page with a canvas the animation's size, drawn once,
//   - the same canvas with the player's control bar (the paused player's elements, copied
//     without the script),
//   - our paused player, drawing in its worker,
//   - our paused player drawing on the page's thread (no canvas handed to a worker),
//   - a paused VP9 <video> of the same frames,
// each paused (or left alone) after as long as the viewer benchmark plays, with the median and the spread of several rounds. With --trace DIR it also writes a Chrome
// trace of the paused time on our page and on the still canvas, and sums what ran in each by thread
// and by event. --compare-player FILE adds our page once more with another copy of the player
// script (say, an earlier build's), for an A/B comparison in the same run; --only LABEL (repeated)
// keeps only the pages of those labels (the empty page, the floor, and the other player stay).
//
// usage: paused_cpu_bench.mjs --cli PATH --recordings DIR [--recording terminal] [--frames N]
//                             [--rounds N] [--play-seconds S] [--pause-seconds S]
//                             [--trace DIR] [--compare-player FILE] [--only LABEL ...]
import { chromium } from 'playwright-core';
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { parseArgs } from 'node:util';
import { encodeVideoPeer, median, page, pausedWindows, pauseSpan, PAUSE_WINDOW_MS, processes, run, serve, sleep, VIDEO_ELEMENT } from './bench_harness.mjs';

const { values: options } = parseArgs({
  options: {
    cli: { type: 'string' },
    recordings: { type: 'string' },
    recording: { type: 'string', default: 'terminal' },
    frames: { type: 'string', default: '150' },
    rounds: { type: 'string', default: '3' },
    'play-seconds': { type: 'string', default: '20' },
    'pause-seconds': { type: 'string', default: '30' },
    trace: { type: 'string' },
    'compare-player': { type: 'string' },
    only: { type: 'string', multiple: true },
  },
});
if (!options.cli || !options.recordings) {
  console.error('usage: paused_cpu_bench.mjs --cli PATH --recordings DIR [--recording NAME] [--rounds N] [--trace DIR]');
  process.exit(2);
}
const PLAY_MS = 1000 * Number(options['play-seconds']);
const PAUSE_MS = pauseSpan(options['pause-seconds']);
const ROUNDS = Number(options.rounds);


// The pages, all in one folder served by one server.
function prepare(work) {
  const folder = join(resolve(options.recordings), options.recording);
  const { frames } = JSON.parse(readFileSync(join(folder, 'manifest.json'), 'utf8'));
  const manifest = join(work, 'manifest.json');
  writeFileSync(manifest, JSON.stringify({ frames: frames.slice(0, Number(options.frames)).map((f) => ({ ...f, image: resolve(folder, f.image) })) }));
  run(options.cli, ['generate', manifest, '-o', join(work, 'anim.html'), '--id', '1', '--quiet', '--sheet', 'png', '--title', options.recording]);
  run(options.cli, ['export', manifest, '-o', join(work, 'shown.apng'), '--quiet']);
  encodeVideoPeer(join(work, 'shown.apng'), join(work, 'anim.webm'));
  if (options['compare-player']) {
    const other = join(work, 'other');
    mkdirSync(other);
    for (const name of readdirSync(work)) if (/^anim(-\d+)?\.(html|js|png)$/.test(name)) copyFileSync(join(work, name), join(other, name));
    copyFileSync(options['compare-player'], join(other, 'tesselink.js'));
  }
  writeFileSync(join(work, 'empty.html'), page(options.recording, ''));
  writeFileSync(join(work, 'vp9.html'), page(options.recording, VIDEO_ELEMENT));
}

// The still pages are made from the paused player's own elements, so that they have its sizes
// and styles: the canvas alone, and the canvas with the bar. The canvas is drawn once.
async function writeStillPages(browser, server, work) {
  const context = await browser.newContext({ viewport: { width: 1400, height: 1000 } });
  const tab = await context.newPage();
  await tab.goto(server.url('anim.html'));
  await tab.waitForFunction(() => window.Tesselink_progressvalue && Tesselink_progressvalue['1'] > 1, null, { timeout: 60_000 });
  await tab.evaluate(() => Tesselink_pp('1'));
  const parts = await tab.evaluate(() => {
    const canvas = document.getElementById('TL_canva_1');
    const container = canvas.parentNode;
    const copy = container.cloneNode(true);
    for (const first of copy.querySelectorAll('[id$="_first"]')) first.remove();
    const styles = [...document.querySelectorAll('style')].map((s) => s.outerHTML).join('\n');
    const lone = canvas.cloneNode(false);
    return { withBar: styles + copy.outerHTML, canvasOnly: `<div style="${container.getAttribute('style')}">${lone.outerHTML}</div>` };
  });
  await context.close();
  const draw = `<script>\n{const c=document.getElementById('TL_canva_1').getContext('2d',{alpha:false});c.fillStyle='#fff';c.fillRect(0,0,c.canvas.width,c.canvas.height);c.fillStyle='#246';c.fillRect(10,10,200,100);}\n</script>`;
  writeFileSync(join(work, 'still.html'), page(options.recording, parts.canvasOnly + draw));
  writeFileSync(join(work, 'still-bar.html'), page(options.recording, parts.withBar + draw));
}

const KINDS = [
  { label: 'empty page', file: 'empty.html' },
  { label: 'still canvas', file: 'still.html' },
  { label: 'still canvas + bar', file: 'still-bar.html' },
  { label: 'ours, worker', file: 'anim.html', ours: true },
  { label: 'ours, page thread', file: 'anim.html', ours: true, noWorker: true },
  { label: 'VP9 <video>', file: 'vp9.html', video: true },
  ...(options['compare-player'] ? [{ label: 'other player, worker', file: 'other/anim.html', ours: true }] : []),
].filter((k) => !options.only || k.label === 'empty page' || k.label.startsWith('other player') || options.only.includes(k.label));

async function open(browser, server, kind) {
  const context = await browser.newContext({ viewport: { width: 1400, height: 1000 } });
  const tab = await context.newPage();
  if (kind.noWorker) await tab.addInitScript(() => delete HTMLCanvasElement.prototype.transferControlToOffscreen);
  await tab.goto(server.url(kind.file));
  if (kind.ours) await tab.waitForFunction(() => window.Tesselink_progressvalue && Tesselink_progressvalue['1'] > 1, null, { timeout: 60_000 });
  if (kind.video) await tab.waitForFunction(() => document.getElementById('anim').currentTime > 0.2, null, { timeout: 60_000 });
  await sleep(PLAY_MS);
  if (kind.ours) await tab.evaluate(() => Tesselink_pp('1'));
  if (kind.video) await tab.evaluate(() => document.getElementById('anim').pause());
  await sleep(1000);
  return { context, tab };
}

// The processor time of each 10 s paused.
async function measure(browser, cdp, server, kind) {
  const { context } = await open(browser, server, kind);
  const { windows } = await pausedWindows(cdp, await processes(cdp), PAUSE_MS);
  await context.close();
  return windows;
}

const perWindow = (windows) => windows.reduce((a, b) => a + b, 0) / windows.length;

// What ran during the trace, by thread and by event: the complete events' own time summed.
function summarise(events, label) {
  const threads = new Map();
  for (const e of events) if (e.ph === 'M' && e.name === 'thread_name') threads.set(`${e.pid}:${e.tid}`, e.args.name);
  const byThread = new Map();
  const byEvent = new Map();
  const begun = new Map();
  for (const e of events) {
    const key = `${e.pid}:${e.tid}`;
    let ms = 0;
    if (e.ph === 'X') ms = (e.dur ?? 0) / 1000;
    else if (e.ph === 'B') { (begun.get(key) ?? begun.set(key, []).get(key)).push(e.ts); continue; }
    else if (e.ph === 'E') { const start = begun.get(key)?.pop(); if (start === undefined) continue; ms = (e.ts - start) / 1000; }
    else if (e.ph !== 'I' && e.ph !== 'i' && e.ph !== 'n') continue;
    const thread = threads.get(key) ?? key;
    const t = byThread.get(thread) ?? { count: 0, ms: 0 };
    t.count++;
    t.ms += ms;
    byThread.set(thread, t);
    const name = `${thread} | ${e.name}`;
    const n = byEvent.get(name) ?? { count: 0, ms: 0 };
    n.count++;
    n.ms += ms;
    byEvent.set(name, n);
  }
  console.log(`\n${label}: events by thread (count, summed ms, nested events counted twice)`);
  for (const [thread, t] of [...byThread].sort((a, b) => b[1].count - a[1].count).slice(0, 15)) console.log(`  ${String(t.count).padStart(7)} ${t.ms.toFixed(1).padStart(9)}  ${thread}`);
  console.log('  most frequent events:');
  for (const [name, t] of [...byEvent].sort((a, b) => b[1].count - a[1].count).slice(0, 30)) console.log(`  ${String(t.count).padStart(7)} ${t.ms.toFixed(1).padStart(9)}  ${name}`);
}

async function trace(browser, server, kind, folder) {
  const { context, tab } = await open(browser, server, kind);
  const categories = ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'disabled-by-default-devtools.timeline.frame', 'cc', 'viz', 'blink', 'v8', 'gpu', 'toplevel', 'scheduler', 'disabled-by-default-v8.gc'];
  const path = join(folder, kind.file.replace('.html', '') + (kind.noWorker ? '-page-thread' : '') + '.trace.json');
  await browser.startTracing(tab, { path, categories });
  await sleep(PAUSE_MS);
  await browser.stopTracing();
  await context.close();
  summarise(JSON.parse(readFileSync(path, 'utf8')).traceEvents, `${kind.label} (${path})`);
}

async function main() {
  const work = mkdtempSync(join(tmpdir(), 'tesselink-paused-bench-'));
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM_PATH || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--no-first-run', '--autoplay-policy=no-user-gesture-required'],
  });
  const cdp = await browser.newBrowserCDPSession();
  const server = await serve(work);
  try {
    prepare(work);
    await writeStillPages(browser, server, work);
    const figures = new Map(KINDS.map((k) => [k.label, []]));
    for (let round = 0; round < ROUNDS; round++) {
      // Each round in another order, so that a slower stretch of a noisy machine spreads over all.
      const order = round % 2 ? [...KINDS].reverse() : KINDS;
      for (const kind of order) figures.get(kind.label).push(await measure(browser, cdp, server, kind));
      console.log(`round ${round + 1}: ${order.map((k) => `${k.label} ${figures.get(k.label).at(-1).map((w) => w.toFixed(3)).join('/')}`).join(', ')}`);
    }
    const windows = PAUSE_MS / PAUSE_WINDOW_MS;
    const empty = median(figures.get('empty page').map(perWindow));
    console.log(`\nrenderer + GPU processor s per 10 s paused, over ${PAUSE_MS / 1000} s from 1 s after the pause, and the median of each 10 s; ${ROUNDS} rounds`);
    console.log(`${'page'.padEnd(22)}${'median'.padStart(8)}${'min'.padStart(8)}${'max'.padStart(8)}${'/ empty'.padStart(9)}   each 10 s`);
    for (const [label, rounds] of figures) {
      const rates = rounds.map(perWindow);
      const each = Array.from({ length: windows }, (_, w) => median(rounds.map((r) => r[w])).toFixed(3)).join(' / ');
      console.log(`${label.padEnd(22)}${median(rates).toFixed(3).padStart(8)}${Math.min(...rates).toFixed(3).padStart(8)}${Math.max(...rates).toFixed(3).padStart(8)}${(median(rates) / empty).toFixed(2).padStart(9)}   ${each}`);
    }
    if (options.trace) {
      mkdirSync(options.trace, { recursive: true });
      for (const kind of KINDS.filter((k) => ['ours, worker', 'still canvas', 'empty page'].includes(k.label))) await trace(browser, server, kind, resolve(options.trace));
    }
  } finally {
    await server.close();
    await browser.close();
    rmSync(work, { recursive: true, force: true });
  }
}

await main();
