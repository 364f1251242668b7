// The pages that tesselink-cli generates from its sample recording play in the browser.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { copyFileSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, test } from 'node:test';
import { launchBrowser, openPage } from './support/browser.mjs';
import { PLAYER_PATH, Picture, REPO, colour, makeFolder } from './support/fixtures.mjs';
import { encodePng } from './support/png.mjs';
import { advance, assertCanvasShows, call, drawnBy, framesDifferFromReplay, fromElsewhere, waitForPlayer } from './support/page_helpers.mjs';
import { serveFolder } from './support/server.mjs';

const ID = '19540CB';
const cli = process.env.TESSELINK_CLI;

function runCli(...args) {
  return spawnSync(cli, args, { encoding: 'utf8', timeout: 300_000 });
}

// Why the test cannot run, or null when it can.
function reasonToSkip() {
  if (!cli) return 'TESSELINK_CLI is not set (ctest sets it to the built tesselink-cli)';
  return null;
}

let browser;
after(() => browser?.close());

// Draws the blocks of frame 0 from the sheet (as the page names it) onto a canvas of its own
// and compares that with what the player shows; returns null when they agree.
const compareWithSheet = (page, id) =>
  page.evaluate(async (animation) => {
    const sheet = new Image();
    sheet.src = Tesselink_img_src[animation];
    await sheet.decode();
    const shown = await Tesselink_picture(animation);
    const expected = document.createElement('canvas');
    expected.width = Tesselink_width[animation];
    expected.height = Tesselink_height[animation];
    const context = expected.getContext('2d');
    for (const [sx, sy, w, h, dx, dy] of Tesselink_blocs_coords[animation][0]) context.drawImage(sheet, sx, sy, w, h, dx, dy, w, h);
    const want = context.getImageData(0, 0, expected.width, expected.height).data;
    const got = shown.data;
    if (shown.width !== expected.width || shown.height !== expected.height) return `canvas is ${shown.width}x${shown.height}`;
    if (Tesselink_blocs_coords[animation][0].length === 0) return 'frame 0 has no block';
    for (let i = 0; i < want.length; i++) {
      if (want[i] !== got[i]) return `byte ${i} is ${got[i]}, the sheet gives ${want[i]}`;
    }
    return null;
  }, id);

const controls = (page, id) =>
  page.evaluate((animation) => ({
    controls: ['TL_b1_', 'TL_pp_', 'TL_spm_', 'TL_sp_', 'TL_spp_', 'TL_time_'].every((p) => document.getElementById(p + animation)),
    chapters: Tesselink_btns[animation].length,
    buttons: document.getElementById('TL_btn_' + animation).children.length,
  }), id);

test('the generated standalone and self-contained pages play the sample in Chromium', async (t) => {
  const skip = reasonToSkip();
  if (skip) {
    t.skip(skip);
    return;
  }
  browser = await launchBrowser();
  const work = makeFolder('tesselink-generated-');
  const sample = join(work, 'sample');
  const made = runCli('sample', '-o', sample);
  assert.equal(made.status, 0, made.stderr);
  const output = join(work, 'out');
  const generated = runCli('generate', sample, '-o', join(output, 'Sample.html'), '--id', ID, '--quiet');
  assert.equal(generated.status, 0, generated.stderr);

  const server = await serveFolder(output);
  try {
    const { page, context, errors, requests } = await openPage(browser, server.url('Sample.html'));
    await waitForPlayer(page, ID);
    // Every file is asked for once, by the address its preload link gave, and nothing else.
    const preloaded = await page.evaluate(() => Array.from(document.querySelectorAll('link[rel=preload]')).map((l) => l.href));
    assert.deepEqual(preloaded.map((url) => url.replace(/\?v=[0-9a-f]{16}$/, '')), ['tesselink.js', 'Sample.js', 'Sample.png'].map((f) => server.url(f)));
    assert.deepEqual(fromElsewhere(requests), [server.url('Sample.html'), ...preloaded]);
    assert.equal(await compareWithSheet(page, ID), null, 'standalone page: frame 0');
    assert.equal(await drawnBy(page, ID), 'worker');
    assert.equal(await framesDifferFromReplay(page, ID), null, 'standalone page');
    const standalone = await controls(page, ID);
    assert.equal(standalone.controls, true);
    assert.ok(standalone.chapters > 0, 'the sample has chapters');
    assert.equal(standalone.buttons, standalone.chapters);
    await advance(page, 3000);
    assert.deepEqual(errors, []);
    await context.close();
  } finally {
    await server.close();
  }

  // The self-contained page alone in a folder of its own.
  const alone = makeFolder('tesselink-alone-');
  copyFileSync(join(output, 'Sample-AllInOnePage.html'), join(alone, 'Sample-AllInOnePage.html'));
  const url = pathToFileURL(join(alone, 'Sample-AllInOnePage.html')).href;
  const { page, context, errors, requests } = await openPage(browser, url);
  await waitForPlayer(page, ID);
  assert.equal(await compareWithSheet(page, ID), null, 'self-contained page: frame 0');
  assert.equal(await drawnBy(page, ID), 'worker', 'a page from a file also draws in a worker');
  assert.equal(await framesDifferFromReplay(page, ID), null, 'self-contained page');
  const selfContained = await controls(page, ID);
  assert.equal(selfContained.controls, true);
  assert.equal(selfContained.buttons, selfContained.chapters);
  assert.ok(selfContained.chapters > 0);
  assert.deepEqual(fromElsewhere(requests), [url], 'no other file is asked for');
  await advance(page, 3000);
  assert.deepEqual(errors, []);
  await context.close();
});

// Every frame of a WebP animation, replayed from its sheet as the player draws it, equals the same
// frame of the PNG animation of the same recording; the player shows the first one.
test('a WebP animation is frame-exact in Chromium, standalone and self-contained', async (t) => {
  const skip = reasonToSkip();
  if (skip) {
    t.skip(skip);
    return;
  }
  browser ??= await launchBrowser();
  const work = makeFolder('tesselink-webp-');
  const sample = join(work, 'sample');
  assert.equal(runCli('sample', '-o', sample).status, 0);
  for (const kind of ['png', 'webp']) {
    const made = runCli('generate', sample, '-o', join(work, kind, 'Sample.html'), '--id', ID, '--quiet', '--sheet', kind);
    assert.equal(made.status, 0, made.stderr);
  }
  const pngScript = readFileSync(join(work, 'png', 'Sample.js'), 'utf8');
  const pngCoords = JSON.parse(pngScript.match(/^Tesselink_blocs_coords\["[0-9A-F]+"\]=(.*);\r?$/m)[1]);
  const pngSheet = 'data:image/png;base64,' + readFileSync(join(work, 'png', 'Sample.png')).toString('base64');
  assert.match(readFileSync(join(work, 'webp', 'Sample.js'), 'utf8'), /^Tesselink_img_src\["19540CB"\] = "Sample\.webp";\r?$/m);

  // Null when every frame agrees, else the first frame and pixel that differ.
  const compareFrames = (page) =>
    page.evaluate(
      async ([animation, otherCoords, otherSheetUrl]) => {
        const load = async (url) => {
          const image = new Image();
          image.src = url;
          await image.decode();
          return image;
        };
        const sheet = await load(Tesselink_img_src[animation]);
        const other = await load(otherSheetUrl);
        const canvas = (w, h) => Object.assign(document.createElement('canvas'), { width: w, height: h }).getContext('2d', { willReadFrequently: true });
        const width = Tesselink_width[animation];
        const height = Tesselink_height[animation];
        const mine = canvas(width, height);
        const theirs = canvas(width, height);
        const coords = Tesselink_blocs_coords[animation];
        if (coords.length !== otherCoords.length) return `${coords.length} frames, the PNG animation has ${otherCoords.length}`;
        for (let f = 0; f < coords.length; f++) {
          for (const [sx, sy, w, h, dx, dy] of coords[f]) mine.drawImage(sheet, sx, sy, w, h, dx, dy, w, h);
          for (const [sx, sy, w, h, dx, dy] of otherCoords[f]) theirs.drawImage(other, sx, sy, w, h, dx, dy, w, h);
          const a = mine.getImageData(0, 0, width, height).data;
          const b = theirs.getImageData(0, 0, width, height).data;
          for (let i = 0; i < a.length; i++) {
            if (a[i] !== b[i]) return `frame ${f}: pixel (${(i >> 2) % width}, ${Math.floor((i >> 2) / width)}) differs`;
          }
        }
        return null;
      },
      [ID, pngCoords, pngSheet],
    );

  const server = await serveFolder(join(work, 'webp'));
  try {
    const { page, context, errors } = await openPage(browser, server.url('Sample.html'));
    await waitForPlayer(page, ID);
    assert.equal(await compareWithSheet(page, ID), null, 'standalone WebP page: frame 0');
    assert.equal(await compareFrames(page), null, 'standalone WebP page');
    assert.equal(await framesDifferFromReplay(page, ID), null, 'standalone WebP page, played');
    assert.deepEqual(errors, []);
    await context.close();
  } finally {
    await server.close();
  }
  const alone = makeFolder('tesselink-webp-alone-');
  copyFileSync(join(work, 'webp', 'Sample-AllInOnePage.html'), join(alone, 'Sample-AllInOnePage.html'));
  const url = pathToFileURL(join(alone, 'Sample-AllInOnePage.html')).href;
  const { page, context, errors, requests } = await openPage(browser, url);
  await waitForPlayer(page, ID);
  assert.ok(await page.evaluate((a) => Tesselink_img_src[a].startsWith('data:image/webp;base64,'), ID), 'the sheet is carried as WebP');
  assert.deepEqual(fromElsewhere(requests), [url], 'no other file is asked for');
  assert.equal(await compareWithSheet(page, ID), null, 'self-contained WebP page: frame 0');
  assert.equal(await compareFrames(page), null, 'self-contained WebP page');
  assert.equal(await framesDifferFromReplay(page, ID), null, 'self-contained WebP page, played');
  assert.deepEqual(errors, []);
  await context.close();
});

// Animations written before the player learnt sheets in pieces keep playing with it: a page,
// script and sheet as the generator wrote them then, with the player of today beside them.
test('an animation written before sheets came in pieces plays frame-exact with this player', async () => {
  browser ??= await launchBrowser();
  const fixture = join(REPO, 'tests/web/regressions/form-written-before-sheet-pieces');
  const folder = makeFolder('tesselink-earlier-');
  for (const name of readdirSync(fixture)) copyFileSync(join(fixture, name), join(folder, name));
  copyFileSync(PLAYER_PATH, join(folder, 'tesselink.js'));
  const server = await serveFolder(folder);
  try {
    const { page, context, errors } = await openPage(browser, server.url('form.html'));
    await waitForPlayer(page, '1A2B3C');
    assert.equal(await page.evaluate(() => Tesselink_blocs_coords['1A2B3C'].length), 94);
    assert.equal(await framesDifferFromReplay(page, '1A2B3C'), null);
    await advance(page, 3000);
    assert.deepEqual(errors.filter((e) => !/favicon|404/.test(e)), [], 'only the icon it links is missing');
    await context.close();
  } finally {
    await server.close();
  }
});

// A recording larger than one sheet piece: every frame repaints the whole picture, so the sheet
// comes in pieces (the first one holding the first frame), in either picture format. On a
// phone-sized screen the pages show exactly the recording's frames.
test('a recording too large for one sheet plays exactly from its pieces on a phone-sized screen, PNG and WebP, standalone and self-contained', async (t) => {
  const skip = reasonToSkip();
  if (skip) {
    t.skip(skip);
    return;
  }
  browser ??= await launchBrowser();
  const work = makeFolder('tesselink-pieces-');
  const recording = join(work, 'recording');
  mkdirSync(recording);
  const [width, height, count] = [640, 480, 24];
  const frames = [];
  for (let k = 0; k < count; k++) {
    // Stripes that move by 3 rows a frame, in colours the 15-bit sheet keeps as they are.
    const picture = new Picture(width, height);
    for (let y = 0; y < height; y++) picture.fillRect(0, y, width, 1, colour((y + 3 * k) >> 4 & 31, (y * 7) & 31, k & 31));
    picture.fillRect(20 + 10 * k, 40, 60, 30, colour(31, 31, 0));
    writeFileSync(join(recording, `f${String(k).padStart(3, '0')}.png`), encodePng(picture));
    frames.push(picture);
  }

  const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3 };
  const showsTheRecording = async (page, label) => {
    await waitForPlayer(page, '2B');
    const canvas = await page.evaluate(() => {
      const c = document.getElementById('TL_canva_2B');
      return { width: c.width, shown: c.getBoundingClientRect().width };
    });
    assert.equal(canvas.width, width, `${label}: the canvas keeps the recording's pixels`);
    assert.ok(canvas.shown <= 390, `${label}: shown ${canvas.shown} px wide, within the screen`);
    for (let f = 0; f < count; f += 5) {
      await call(page, 'SetTessProgress', '2B', f);
      await assertCanvasShows(page, '2B', frames[f], `${label}: frame ${f}`);
    }
    await call(page, 'SetTessProgress', '2B', count - 1);
    await assertCanvasShows(page, '2B', frames[count - 1], `${label}: the last frame`);
  };
  for (const sheet of ['png', 'webp']) {
    const output = join(work, 'out-' + sheet);
    const made = runCli('generate', recording, '-o', join(output, 'Long.html'), '--id', '2B', '--quiet', '--smoothing', '0', '--sheet', sheet);
    assert.equal(made.status, 0, made.stderr);
    const pieces = readdirSync(output).filter((name) => new RegExp(`^Long(-\\d+)?\\.${sheet}$`).test(name));
    assert.ok(pieces.length >= 2, `${sheet} pieces: ${pieces}`);

    const server = await serveFolder(output);
    try {
      const { page, context, errors } = await openPage(browser, server.url('Long.html'), phone);
      await showsTheRecording(page, `standalone, ${sheet}`);
      assert.deepEqual(errors, []);
      await context.close();
    } finally {
      await server.close();
    }
    const alone = makeFolder(`tesselink-pieces-alone-${sheet}-`);
    copyFileSync(join(output, 'Long-AllInOnePage.html'), join(alone, 'Long-AllInOnePage.html'));
    const url = pathToFileURL(join(alone, 'Long-AllInOnePage.html')).href;
    const { page, context, errors, requests } = await openPage(browser, url, phone);
    await showsTheRecording(page, `self-contained, ${sheet}`);
    assert.deepEqual(fromElsewhere(requests), [url], 'no other file is asked for');
    assert.deepEqual(errors, []);
    await context.close();
  }
});
