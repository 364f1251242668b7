// Timeline and drawing of the player on a canvas: every frame's pixels, the clock, seeking, a
// sheet in pieces, and that nothing runs while nobody can watch.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { launchBrowser, openPage } from './support/browser.mjs';
import { buildAnimation, colour, inPieces } from './support/fixtures.mjs';
import {
  advance,
  assertCanvasShows,
  assertPicture,
  call,
  callbacksSince,
  countCallbacks,
  drawnBy,
  framesDifferFromReplay,
  shownFrame,
  progressShown,
  text,
  waitForPlayer,
  withoutOffscreenCanvas,
} from './support/page_helpers.mjs';
import { HEIGHT, WIDTH, fortyFrames, serveStandalone, timingFrames } from './support/scenes.mjs';

const ID = '19540CB';
const FRAMES = 40;
// One frame of the display: a frame drawn when due reaches the screen with the next display
// frame, at most 16 ms later.
const DISPLAY_FRAME = 16;

let browser;
let scene;
const forty = fortyFrames();

before(async () => {
  browser = await launchBrowser();
  scene = await serveStandalone([{ id: ID, name: 'demo', animation: forty }]);
});
after(async () => {
  await browser?.close();
  await scene?.server.close();
});

async function openDemo(options) {
  const opened = await openPage(browser, scene.url, options);
  await waitForPlayer(opened.page, ID);
  return opened;
}

// Moves the fake clock to `at` milliseconds after the first frame was drawn.
function clockFrom(page) {
  let now = 0;
  return async (at) => {
    await advance(page, at - now);
    now = at;
  };
}

// A small random number generator, so that a failure can be replayed.
function random(seed) {
  let state = seed;
  return (n) => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return Math.floor((state / 2147483648) * n);
  };
}

describe('playing on a canvas', () => {
  test('each frame is drawn exactly when it is due, and after the last one the loop starts again at frame 0', async () => {
    const { page, context, errors } = await openDemo();
    const at = clockFrom(page);
    await assertCanvasShows(page, ID, forty.pictures[0], 'frame 0 at once');
    assert.equal(await text(page, `TL_time_${ID}`), '0:00 / 0:04');
    for (let frame = 1; frame <= FRAMES + 1; frame++) {
      const due = 100 * frame;
      await at(due - 1);
      assert.equal(await shownFrame(page, ID), (frame - 1) % FRAMES, `frame ${frame - 1} until ${due} ms`);
      await at(due + DISPLAY_FRAME);
      await assertCanvasShows(page, ID, forty.pictures[frame % FRAMES], `frame ${frame % FRAMES} at ${due} ms`);
      // The fill moves with each second of the time shown, and in between (an animation this
      // short) at most every 250 ms, on a frame's wake: never ahead by more than a pixel, never
      // behind by more than 300 ms.
      const fill = await progressShown(page, ID);
      const expected = (100 * (due % 4000)) / 4000;
      const behind = due % 1000 === 0 ? 0 : (100 * 300) / 4000;
      assert.ok(fill >= expected - behind && fill <= expected + 0.5, `progress ${fill}% at ${due} ms`);
    }
    assert.equal(await text(page, `TL_time_${ID}`), '0:00 / 0:04', 'the time starts again with the loop');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('the time shows m:ss of the elapsed and the whole animation, every second', async () => {
    const { page, context } = await openDemo();
    const at = clockFrom(page);
    for (const [ms, shown] of [[990, '0:00'], [1000 + DISPLAY_FRAME, '0:01'], [2999, '0:02'], [3000 + DISPLAY_FRAME, '0:03']]) {
      await at(ms);
      assert.equal(await text(page, `TL_time_${ID}`), `${shown} / 0:04`, `at ${ms} ms`);
    }
    await context.close();
  });

  test('seeks forward and backward to random points show exactly the frame due, at once, playing or paused', async () => {
    const { page, context, errors } = await openDemo();
    const width = await page.evaluate((a) => document.getElementById('TL_b1_' + a).offsetWidth, ID);
    const next = random(22);
    const ways = ['track', 'chapter jump', 'Home', 'End', 'ArrowLeft', 'ArrowRight'];
    let playing = true;
    let showing = 0;
    for (let step = 0; step < 40; step++) {
      const way = ways[next(ways.length)];
      let frame;
      if (way === 'track') {
        const x = next(width);
        frame = Math.min(FRAMES - 1, Math.floor((x * FRAMES) / width));
        await page.click(`#TL_b1_${ID}`, { position: { x, y: 8 } });
      } else if (way === 'chapter jump') {
        frame = next(FRAMES);
        await call(page, 'SetTessProgress', ID, frame);
      } else {
        await page.focus(`[id="${ID}"]`);
        await page.keyboard.press(way);
        frame = { Home: 0, End: FRAMES - 1, ArrowLeft: Math.max(0, showing - 50), ArrowRight: Math.min(FRAMES - 1, showing + 50) }[way];
      }
      const label = `step ${step}: ${way} to frame ${frame}${playing ? '' : ', paused'}`;
      await assertCanvasShows(page, ID, forty.pictures[frame], label);
      assert.equal(await shownFrame(page, ID), frame, label);
      showing = frame;
      if (next(3) === 0) {
        await call(page, 'Tesselink_pp', ID);
        playing = !playing;
      }
      await advance(page, 40);
      if (!playing) await assertCanvasShows(page, ID, forty.pictures[frame], `${label}: stays while paused`);
      showing = await shownFrame(page, ID);
    }
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('the frames of a jump are drawn once, and blocks that later blocks cover are left out', async () => {
    // Frame 20 repaints the whole picture, so nothing before it shows in frames 20 to 29.
    const covered = buildAnimation({
      width: WIDTH,
      height: HEIGHT,
      background: colour(2, 4, 8),
      frames: Array.from({ length: 30 }, (_, k) => ({
        duration: 100,
        rects: k === 20 ? [{ x: 0, y: 0, w: WIDTH, h: HEIGHT, colour: colour(20, 2, 2) }] : [{ x: (k * 17) % 170, y: (k * 7) % 80, w: 20, h: 12, colour: colour(k, 31 - k, 9) }],
      })),
    });
    const served = await serveStandalone([{ id: 'C1', name: 'covered', animation: covered }]);
    // The blocks are counted as the page's thread draws them: the same painter runs there as in
    // a worker, and only there can the page watch its drawing calls.
    const { page, context } = await openPage(browser, served.url, { initScript: withoutOffscreenCanvas });
    await waitForPlayer(page, 'C1');
    await call(page, 'Tesselink_pp', 'C1');
    await page.evaluate(() => {
      window.drawn = [];
      const draw = CanvasRenderingContext2D.prototype.drawImage;
      CanvasRenderingContext2D.prototype.drawImage = function (...args) {
        window.drawn.push(args.slice(1, 7));
        return draw.apply(this, args);
      };
    });
    const drawnBlocks = () => page.evaluate(() => window.drawn.splice(0));
    const blocksOf = (first, last) => covered.coords.slice(first, last + 1).flat();

    await call(page, 'SetTessProgress', 'C1', 10);
    assert.deepEqual(await drawnBlocks(), blocksOf(1, 10), 'forward: the frames after the one shown, in order');
    await assertCanvasShows(page, 'C1', covered.pictures[10], 'frame 10');
    await call(page, 'SetTessProgress', 'C1', 27);
    assert.deepEqual(await drawnBlocks(), blocksOf(20, 27), 'frames 11 to 19 are covered by frame 20');
    await assertCanvasShows(page, 'C1', covered.pictures[27], 'frame 27');
    await call(page, 'SetTessProgress', 'C1', 24);
    assert.deepEqual(await drawnBlocks(), blocksOf(20, 24), 'backward: from frame 20, not from frame 0');
    await assertCanvasShows(page, 'C1', covered.pictures[24], 'frame 24');
    await call(page, 'SetTessProgress', 'C1', 3);
    assert.deepEqual(await drawnBlocks(), blocksOf(0, 3), 'backward before frame 20: from frame 0');
    await assertCanvasShows(page, 'C1', covered.pictures[3], 'frame 3');
    await context.close();
    await served.server.close();
  });
});

describe('where the frames are drawn', () => {
  // A worker draws where the browser can hand it the canvas; elsewhere, and when the worker
  // does not start, the page's thread draws. Either way every frame is exact.
  const cases = [
    ['a browser that hands the canvas to a worker', null, 'worker'],
    ['a browser without OffscreenCanvas', withoutOffscreenCanvas, 'page'],
    [
      'a page whose policy refuses workers',
      () => {
        window.Worker = function () {
          throw new Error('refused');
        };
      },
      'page',
    ],
    [
      'a worker that fails to load',
      () => {
        const Native = window.Worker;
        window.Worker = function () {
          return new Native('/no-such-worker.js');
        };
      },
      'page',
    ],
  ];
  for (const [label, initScript, drawer] of cases) {
    test(label, async () => {
      const { page, context } = await openPage(browser, scene.url, initScript ? { initScript } : {});
      await waitForPlayer(page, ID);
      assert.equal(await drawnBy(page, ID), drawer);
      assert.equal(await framesDifferFromReplay(page, ID), null);
      await context.close();
    });
  }
});

test('a worker slow to start: the page shows the first frame meanwhile, then the worker draws', async () => {
  // Holds the worker's messages (its word that it runs, first of all) until the test lets them go.
  const slowWorker = () => {
    const Native = window.Worker;
    window.Worker = function (address) {
      const worker = new Native(address);
      const held = [];
      let handler = null;
      let released = false;
      worker.addEventListener('message', (e) => (released ? handler(e) : held.push(e)));
      Object.defineProperty(worker, 'onmessage', { set: (f) => (handler = f), get: () => handler });
      window.releaseWorker = () => {
        released = true;
        for (const e of held.splice(0)) handler(e);
      };
      return worker;
    };
  };
  const { page, context, errors } = await openPage(browser, scene.url, { initScript: slowWorker });
  await waitForPlayer(page, ID);
  const early = await page.evaluate((animation) => {
    const cover = document.getElementById(`TL_canva_${animation}_first`);
    return cover && Array.from(cover.getContext('2d').getImageData(0, 0, cover.width, cover.height).data);
  }, ID);
  assert.ok(early, 'a canvas of the page shows the first frame');
  assertPicture(early, forty.pictures[0], 'the first frame, drawn by the page');
  await page.evaluate(() => window.releaseWorker());
  assert.equal(await drawnBy(page, ID), 'worker');
  await page.waitForFunction((animation) => !document.getElementById(`TL_canva_${animation}_first`), ID);
  assert.equal(await framesDifferFromReplay(page, ID), null);
  assert.deepEqual(errors, []);
  await context.close();
});

describe('the clock', () => {
  const timing = timingFrames();
  let timed;
  before(async () => {
    timed = await serveStandalone([{ id: 'A1', name: 'timing', animation: timing, speed: '2.0' }]);
  });
  after(() => timed?.server.close());

  test('at speed 2.0 each frame is due at half the sum of the durations before it; a new speed applies at once', async () => {
    const { page, context, errors } = await openPage(browser, timed.url);
    await waitForPlayer(page, 'A1');
    const at = clockFrom(page);
    // Durations 1000, 700, 200 and 100 ms: frames 1, 2 and 3 are due at 500, 850 and 950 ms,
    // and frame 0 again at 1000 ms.
    for (const [due, frame] of [[500, 1], [850, 2], [950, 3], [1000, 0], [1500, 1]]) {
      await at(due - 1);
      assert.equal(await shownFrame(page, 'A1'), (frame + 3) % 4, `before ${due} ms`);
      await at(due + DISPLAY_FRAME);
      assert.equal(await shownFrame(page, 'A1'), frame, `at ${due} ms`);
    }
    // 100 ms into frame 1 (200 ms of its 700) the speed goes down to 1.8: the 500 ms left last
    // 277.8 ms from then on.
    await at(1600);
    await call(page, 'Tesselink_sp', 'A1', 0);
    assert.equal(await text(page, 'TL_sp_A1'), '1.8');
    await at(1877);
    assert.equal(await shownFrame(page, 'A1'), 1, 'frame 1 until 1877.8 ms');
    await at(1878 + DISPLAY_FRAME);
    assert.equal(await shownFrame(page, 'A1'), 2, 'frame 2 after it');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('after 20 s the frame shown is the one due, also when the page could not run for a while', async () => {
    const { page, context, errors } = await openDemo();
    // Runs of the clock with jumps in between, as when the page's thread was busy: a jump
    // fires the player's pending timer once, late.
    const steps = [[1234, 700], [3000, 2500], [40, 333], [2600, 1200], [77, 4100], [999, 1500], [500, 0]];
    let elapsed = 0;
    for (const [run, jump] of steps) {
      await advance(page, run);
      if (jump) await page.clock.fastForward(jump);
      elapsed += run + jump;
    }
    await advance(page, 20_000 - elapsed);
    const due = (ms) => Math.floor((ms % 4000) / 100);
    const shown = await shownFrame(page, ID);
    assert.ok([due(20_000), due(20_000 - DISPLAY_FRAME)].includes(shown), `frame ${shown} shown, ${due(20_000)} due`);
    await assertCanvasShows(page, ID, forty.pictures[shown], `frame ${shown}`);
    assert.deepEqual(errors, []);
    await context.close();
  });
});

describe('nothing runs while nobody watches', () => {
  test('playing, the player wakes once for each frame due; paused, hidden or scrolled out of view, it runs no callback; then it goes on where it stood', async () => {
    const { page, context } = await openDemo({ initScript: countCallbacks });
    await callbacksSince(page);
    await advance(page, 1000);
    const wakes = await callbacksSince(page);
    assert.ok(wakes >= 10 && wakes <= 11, `playing wakes once for each of the 10 frames due in a second, not ${wakes} times`);
    const stillFor = async (why) => {
      const frame = await shownFrame(page, ID);
      await callbacksSince(page);
      await advance(page, 1000);
      assert.equal(await callbacksSince(page), 0, `${why}: no callback in a second`);
      assert.equal(await shownFrame(page, ID), frame, `${why}: the picture stays`);
      return frame;
    };
    const goesOnFrom = async (frame, why) => {
      await advance(page, 100 + DISPLAY_FRAME);
      assert.equal(await shownFrame(page, ID), frame + 1, `${why}: the next frame comes after its time`);
    };

    await call(page, 'Tesselink_pp', ID);
    let frame = await stillFor('paused');
    await call(page, 'Tesselink_pp', ID);
    await goesOnFrom(frame, 'after resuming');

    const setHidden = (hidden) =>
      page.evaluate((h) => {
        Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
        document.dispatchEvent(new Event('visibilitychange'));
      }, hidden);
    await setHidden(true);
    frame = await stillFor('hidden');
    await setHidden(false);
    await goesOnFrom(frame, 'visible again');

    // Below a page long enough to scroll the animation away.
    const inView = (visible) =>
      page.evaluate(
        ([id, wanted]) =>
          new Promise((resolve) => {
            const observer = new IntersectionObserver((entries) => {
              if (entries[0].isIntersecting === wanted) {
                observer.disconnect();
                resolve();
              }
            });
            observer.observe(document.getElementById(id));
            window.scrollTo(0, wanted ? 0 : 5000);
          }),
        [ID, visible],
      );
    await page.evaluate(() => document.body.appendChild(Object.assign(document.createElement('div'), { style: 'height: 6000px' })));
    await inView(false);
    frame = await stillFor('out of view');
    await inView(true);
    await goesOnFrom(frame, 'in view again');
    await context.close();
  });

  test('with reduced motion asked for, the animation waits on frame 0 behind a play button', async () => {
    const { page, context } = await openDemo({ reducedMotion: 'reduce', initScript: countCallbacks });
    assert.equal(await page.getAttribute(`#TL_pp_${ID}`, 'aria-label'), 'Play');
    await callbacksSince(page);
    await advance(page, 1000);
    assert.equal(await callbacksSince(page), 0);
    await assertCanvasShows(page, ID, forty.pictures[0], 'frame 0');
    await page.click(`#TL_pp_${ID}`);
    await advance(page, 100 + DISPLAY_FRAME);
    await assertCanvasShows(page, ID, forty.pictures[1], 'frame 1 once started');
    await context.close();
  });
});

describe('a sheet in pieces', () => {
  // Bands of 64 rows: frame 0's block of 100 rows and others cross a band's edge and are split.
  const pieces = inPieces(forty, 64);
  let served;
  before(async () => {
    served = await serveStandalone([{ id: 'P1', name: 'pieces', animation: pieces }]);
  });
  after(() => served?.server.close());

  test('plays every frame exactly, its blocks split over the pieces', async () => {
    assert.ok(pieces.pieces.length >= 3, `${pieces.pieces.length} pieces`);
    assert.ok(pieces.coords[0].length === 2, 'frame 0 is split');
    const { page, context, errors } = await openPage(browser, served.url);
    await waitForPlayer(page, 'P1');
    const at = clockFrom(page);
    for (let frame = 0; frame < FRAMES; frame++) {
      await at(100 * frame + DISPLAY_FRAME);
      // The pieces after the first are decoded as the animation plays.
      await page.waitForFunction(([id, f]) => Tesselink_progressvalue[id] - 1 === f, ['P1', frame]);
      await assertCanvasShows(page, 'P1', forty.pictures[frame], `frame ${frame}`);
    }
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('the pieces after the first are fetched as bytes, decoded away from the page\'s thread', async () => {
    // Notes how the page asks for each piece: a picture element's address or a fetch.
    const initScript = () => {
      window.askedAs = {};
      const note = (address, kind) => {
        const name = String(address).split('?')[0].split('/').pop();
        window.askedAs[name] = (window.askedAs[name] ? window.askedAs[name] + ',' : '') + kind;
      };
      const fetchBytes = window.fetch;
      window.fetch = function (address, ...rest) {
        note(address, 'fetch');
        return fetchBytes.call(this, address, ...rest);
      };
      const source = Object.getOwnPropertyDescriptor(HTMLImageElement.prototype, 'src');
      Object.defineProperty(HTMLImageElement.prototype, 'src', {
        get() {
          return source.get.call(this);
        },
        set(address) {
          note(address, 'image');
          source.set.call(this, address);
        },
      });
    };
    const { page, context, errors } = await openPage(browser, served.url, { initScript });
    await waitForPlayer(page, 'P1');
    await page.waitForFunction(() => Tesselink_progressvalue.P1 > 0);
    const asked = await page.evaluate(() => window.askedAs);
    const names = pieces.pieces.map((_, i) => (i === 0 ? 'pieces.png' : `pieces-${i + 1}.png`));
    assert.deepEqual(asked, Object.fromEntries(names.map((name, i) => [name, i === 0 ? 'image' : 'fetch'])));
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a piece that comes late holds the animation on the last frame it can show, then it goes on', async () => {
    const last = pieces.pieces.length;
    const firstNeeding = pieces.coords.findIndex((blocks) => blocks.some((b) => b[6] === last - 1));
    assert.ok(firstNeeding > 2, `frame ${firstNeeding} needs the last piece`);
    const release = served.server.hold(`pieces-${last}.png`);
    const { page, context, errors } = await openPage(browser, served.url, { waitUntil: 'domcontentloaded' });
    await waitForPlayer(page, 'P1');
    // Frame 0 is split over the first two pieces: the clock runs from the moment it shows.
    await page.waitForFunction((id) => Tesselink_progressvalue[id] > 0, 'P1');
    await advance(page, 100 * firstNeeding + 2000);
    assert.equal(await shownFrame(page, 'P1'), firstNeeding - 1, 'waits before the frame that needs it');
    await assertCanvasShows(page, 'P1', forty.pictures[firstNeeding - 1], 'the last frame it can show');
    release();
    await page.waitForFunction(([id, f]) => Tesselink_progressvalue[id] - 1 === f, ['P1', firstNeeding]);
    await assertCanvasShows(page, 'P1', forty.pictures[firstNeeding], 'goes on at once');
    await advance(page, 100 + DISPLAY_FRAME);
    assert.equal(await shownFrame(page, 'P1'), firstNeeding + 1, 'and keeps its pace');
    assert.deepEqual(errors, []);
    await context.close();
  });
});
