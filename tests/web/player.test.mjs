// Timeline and drawing of the player on a canvas: every frame's pixels, seeking, looping and
// the show times of long and short frames.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { launchBrowser, openPage } from './support/browser.mjs';
import { advance, assertCanvasShows, call, styleOf, text, waitForPlayer } from './support/page_helpers.mjs';
import { TRACK_WIDTH, fortyFrames, serveStandalone, timingFrames } from './support/scenes.mjs';

const ID = '19540CB';
const FRAMES = 40;
const percent = (position) => Math.floor((100 * position) / FRAMES) + '%';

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

// The x offset on the progress track that seeks to `frame`.
const trackX = (frame) => Math.round(((frame + 0.5) * TRACK_WIDTH) / FRAMES);

// The track is a thick top border (its content shrinks to nothing under the pointer), so
// clicks land on the border, just above the padding box.
async function clickTrack(page, x) {
  await page.click(`#TL_b1_${ID}`, { position: { x, y: -2 } });
}

describe('playing on a canvas', () => {
  test('each tick draws the next frame exactly, and after "100%" the loop starts again at frame 0', async () => {
    const { page, context, errors } = await openDemo();
    for (let frame = 0; frame < FRAMES; frame++) {
      if (frame > 0) await advance(page, 100);
      await assertCanvasShows(page, ID, forty.pictures[frame], `frame ${frame}`);
      assert.equal(await text(page, `TL_time_${ID}`), percent(frame + 1));
      // Measured against the track also while the bar is hidden, so it is right when the bar shows.
      const fill = Math.floor(((frame + 1) * TRACK_WIDTH) / FRAMES) + 'px';
      assert.equal(await styleOf(page, `TL_b2_${ID}`, 'width'), fill, `progress fill after frame ${frame}`);
    }
    assert.equal(await text(page, `TL_time_${ID}`), '100%');
    await advance(page, 100);
    await assertCanvasShows(page, ID, forty.pictures[0], 'frame 0 after the loop');
    assert.equal(await text(page, `TL_time_${ID}`), percent(1));
    await advance(page, 100);
    await assertCanvasShows(page, ID, forty.pictures[1], 'frame 1 after the loop');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('seeking while paused shows the exact frame, forward and backward', async () => {
    const { page, context, errors } = await openDemo();
    await call(page, 'Tesselink_pp', ID);
    // Frame 0's wait runs out; from then on a paused player ticks without delay.
    await advance(page, 150);
    await assertCanvasShows(page, ID, forty.pictures[0], 'paused on frame 0');
    // A click on the track draws at once, even while paused; a position set by a chapter jump
    // (SetTessProgress) moves the percentage at once and the picture when playback resumes.
    const steps = [
      { by: 'click', x: TRACK_WIDTH / 4, shows: 10 },
      { by: 'click', x: trackX(33), shows: 33 },
      { by: 'click', x: trackX(4), shows: 4 },
      { by: 'click', x: trackX(39), shows: 39 },
      { by: 'click', x: trackX(39), shows: 39 },
      { by: 'click', x: 0, shows: 0 },
      { by: 'set', frame: 30, shows: 30 },
      { by: 'set', frame: 2, shows: 2 },
      { by: 'set', frame: 39, shows: 39 },
      { by: 'set', frame: 39, shows: 39 },
      { by: 'set', frame: 45, shows: 5 },
      { by: 'set', frame: -1, shows: 39 },
      { by: 'set', frame: 12.7, shows: 12 },
    ];
    let showing = 0;
    for (const step of steps) {
      const label = JSON.stringify(step);
      if (step.by === 'click') {
        await clickTrack(page, step.x);
        await advance(page, 2);
      } else {
        await call(page, 'SetTessProgress', ID, step.frame);
        await advance(page, 2);
        assert.equal(await text(page, `TL_time_${ID}`), percent(step.frame), `${label}: percentage moves at once`);
        await assertCanvasShows(page, ID, forty.pictures[showing], `${label}: picture waits for playback`);
        await call(page, 'Tesselink_pp', ID);
        await advance(page, 2);
        await call(page, 'Tesselink_pp', ID);
      }
      await assertCanvasShows(page, ID, forty.pictures[step.shows], label);
      assert.equal(await text(page, `TL_time_${ID}`), percent(step.shows + 1), `${label}: percentage`);
      // The drawn frame's show time runs out, then the paused player ticks without delay again.
      await advance(page, 150);
      await assertCanvasShows(page, ID, forty.pictures[step.shows], `${label}: stays while paused`);
      showing = step.shows;
    }
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a jump forward draws only the frames in between; a jump back redraws from frame 0', async () => {
    const { page, context } = await openDemo();
    await advance(page, 900);
    await assertCanvasShows(page, ID, forty.pictures[9], 'frame 9 drawn');
    await page.evaluate(() => {
      window.drawn = [];
      const draw = CanvasRenderingContext2D.prototype.drawImage;
      CanvasRenderingContext2D.prototype.drawImage = function (...args) {
        window.drawn.push(args.slice(1));
        return draw.apply(this, args);
      };
    });
    const drawnBlocks = async () => page.evaluate(() => window.drawn.splice(0));
    const blocksOf = (first, last) =>
      forty.coords.slice(first, last + 1).flatMap((blocks) => blocks.map(([sx, sy, w, h, dx, dy]) => [sx, sy, w, h, dx, dy, w, h]));

    await call(page, 'SetTessProgress', ID, 35);
    await advance(page, 100);
    assert.deepEqual(await drawnBlocks(), blocksOf(10, 35), 'one tick draws frames 10 to 35');
    await assertCanvasShows(page, ID, forty.pictures[35], 'frame 35');

    await call(page, 'SetTessProgress', ID, 5);
    await advance(page, 100);
    assert.deepEqual(await drawnBlocks(), blocksOf(0, 5), 'one tick draws frames 0 to 5');
    await assertCanvasShows(page, ID, forty.pictures[5], 'frame 5');

    await advance(page, 100);
    assert.deepEqual(await drawnBlocks(), blocksOf(6, 6), 'then playback goes on with frame 6');
    await context.close();
  });
});

describe('show times', () => {
  const timing = timingFrames();
  let timed;
  before(async () => {
    timed = await serveStandalone([{ id: 'A1', name: 'timing', animation: timing, speed: '2.0' }]);
  });
  after(() => timed?.server.close());

  // Records every timer the page arms, with the fake time at which it was armed.
  const recordTimers = () => {
    window.armed = [];
    const arm = window.setTimeout;
    window.setTimeout = function (callback, delay, ...rest) {
      window.armed.push({ at: Date.now(), delay });
      return arm.call(this, callback, delay, ...rest);
    };
  };

  test('at speed 2.0 a 1000 ms frame is waited out in 36 sub-waits, a 700 ms frame in one wait', async () => {
    const { page, context, errors } = await openPage(browser, timed.url, { initScript: recordTimers });
    await waitForPlayer(page, 'A1');
    const start = await page.evaluate(() => Date.now());
    const armedSince = async () => page.evaluate(() => window.armed.splice(0));

    // Frame 0: 1000 ms / 2.0 = 500 ms, cut into 36 waits of 13.9 ms.
    await advance(page, 499);
    assert.equal(await text(page, 'TL_time_A1'), '25%', 'frame 0 still on show');
    await advance(page, 2);
    assert.equal(await text(page, 'TL_time_A1'), '50%', 'frame 1 after 500 ms');
    const armed = await armedSince();
    assert.equal(armed.length, 37, 'the drawing tick and 35 sub-wait ticks, then the tick of frame 1');
    armed.slice(0, 36).forEach((wait, k) => {
      assert.ok(Math.abs(wait.delay - 500 / 36) < 1e-9, `sub-wait ${k} of ${wait.delay} ms`);
      assert.ok(Math.abs(wait.at - start - (k * 500) / 36) < 1e-6, `sub-wait ${k} armed at ${wait.at - start}`);
    });

    // Frame 1: 700 ms / 2.0 = 350 ms, one wait.
    assert.equal(armed[36].delay, 350);
    await advance(page, 348);
    assert.equal(await text(page, 'TL_time_A1'), '50%', 'frame 1 still on show');
    await advance(page, 2);
    assert.equal(await text(page, 'TL_time_A1'), '75%', 'frame 2 after 350 more ms');
    assert.deepEqual(
      (await armedSince()).map((t) => t.delay),
      [100],
      'frame 1 armed no other timer; frame 2 waits 100 ms',
    );
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a pause during a long frame takes effect within one sub-wait', async () => {
    const { page, context } = await openPage(browser, timed.url);
    await waitForPlayer(page, 'A1');
    await advance(page, 100);
    await call(page, 'Tesselink_pp', 'A1');
    await advance(page, 600);
    assert.equal(await text(page, 'TL_time_A1'), '25%', 'still on frame 0 after its show time');
    await call(page, 'Tesselink_pp', 'A1');
    await advance(page, 2);
    assert.equal(await text(page, 'TL_time_A1'), '50%', 'resuming goes on with the next frame');
    await context.close();
  });

  test('a new speed applies from the next frame on', async () => {
    const { page, context } = await openPage(browser, timed.url);
    await waitForPlayer(page, 'A1');
    await advance(page, 501);
    assert.equal(await text(page, 'TL_time_A1'), '50%');
    await page.evaluate(() => {
      Tesselink_delay.A1 = 1.0;
    });
    await advance(page, 347);
    assert.equal(await text(page, 'TL_time_A1'), '50%', 'frame 1 keeps the show time it started with');
    await advance(page, 3);
    assert.equal(await text(page, 'TL_time_A1'), '75%');
    await advance(page, 197);
    assert.equal(await text(page, 'TL_time_A1'), '75%', 'frame 2 shows 200 ms at speed 1.0');
    await advance(page, 3);
    assert.equal(await text(page, 'TL_time_A1'), '100%');
    await context.close();
  });
});
