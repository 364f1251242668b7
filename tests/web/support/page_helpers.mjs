// Reading the player's state out of a page.
import assert from 'node:assert/strict';

// Waits until the sheet has loaded and the first frame is drawn (the loading panel is gone).
export async function waitForPlayer(page, id) {
  await page.waitForFunction(
    (animation) => document.getElementById(animation) && !document.getElementById('TL_wait_' + animation),
    id,
  );
}

// Decodes a PNG (for example a screenshot) in the page and returns its RGBA pixels.
export function decodePngInPage(page, png) {
  return page.evaluate(async (base64) => {
    const image = new Image();
    image.src = 'data:image/png;base64,' + base64;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    return { width: image.width, height: image.height, data: Array.from(context.getImageData(0, 0, image.width, image.height).data) };
  }, png.toString('base64'));
}

// Fails with the first differing pixel rather than a diff of thousands of numbers.
export function assertPicture(actual, picture, label) {
  assert.equal(actual.length, picture.data.length, `${label}: pixel count`);
  for (let i = 0; i < actual.length; i += 4) {
    const got = actual.slice(i, i + 4);
    const want = Array.from(picture.data.subarray(i, i + 4));
    if (got.some((v, k) => v !== want[k])) {
      const x = (i / 4) % picture.width;
      const y = Math.floor(i / 4 / picture.width);
      assert.fail(`${label}: pixel (${x}, ${y}) is [${got}], expected [${want}]`);
    }
  }
}

// Compares in the page, so that only the verdict crosses over. The picture comes from the
// player, which reads it where the canvas is drawn (a worker, or the page's thread).
export async function assertCanvasShows(page, id, picture, label) {
  const mismatch = await page.evaluate(
    async ([animation, base64]) => {
      const canvas = await Tesselink_picture(animation);
      const actual = canvas.data;
      const expected = atob(base64);
      if (actual.length !== expected.length) return { size: [actual.length, expected.length] };
      for (let i = 0; i < actual.length; i++) {
        if (actual[i] !== expected.charCodeAt(i)) {
          const at = i - (i % 4);
          const pixel = at / 4;
          return {
            x: pixel % canvas.width,
            y: Math.floor(pixel / canvas.width),
            got: Array.from(actual.slice(at, at + 4)),
            want: [0, 1, 2, 3].map((k) => expected.charCodeAt(at + k)),
          };
        }
      }
      return null;
    },
    [id, Buffer.from(picture.data).toString('base64')],
  );
  if (mismatch?.size) assert.fail(`${label}: ${mismatch.size[0]} bytes on the canvas, ${mismatch.size[1]} expected`);
  if (mismatch) assert.fail(`${label}: pixel (${mismatch.x}, ${mismatch.y}) is [${mismatch.got}], expected [${mismatch.want}]`);
}

export const text = (page, elementId) => page.evaluate((e) => document.getElementById(e).innerHTML, elementId);
export const isShown = (page, elementId) =>
  page.evaluate((e) => {
    const style = getComputedStyle(document.getElementById(e));
    return style.display !== 'none' && style.visibility !== 'hidden';
  }, elementId);
export const styleOf = (page, elementId, property) =>
  page.evaluate(([e, p]) => document.getElementById(e).style[p], [elementId, property]);
// How much of the seek track the progress fill covers, in percent, as drawn on the page (to a
// ten-thousandth of a percent: the boxes' sizes carry rounding of their own).
export const progressShown = (page, id) =>
  page.evaluate((a) => {
    const fill = document.getElementById(`TL_b2_${a}`).getBoundingClientRect();
    const track = document.getElementById(`TL_b1_${a}`).getBoundingClientRect();
    return Math.round((1e6 * fill.width) / track.width) / 1e4;
  }, id);
export const computedStyle = (page, elementId, property) =>
  page.evaluate(([e, p]) => getComputedStyle(document.getElementById(e))[p], [elementId, property]);

// The addresses of files a page asked for, leaving out what it made in memory itself (data:
// addresses, and the blob: address of the player's worker).
export const fromElsewhere = (requests) => requests.filter((r) => !r.startsWith('data:') && !r.startsWith('blob:'));

// Who draws an animation's canvas: 'worker' once the page handed it over (the page can then no
// longer draw on it itself), else 'page'.
export const drawnBy = (page, id) =>
  page.evaluate(async (animation) => {
    // Answered once the canvas is drawn where it stays (the worker, once it runs).
    await Tesselink_picture(animation);
    try {
      document.getElementById('TL_canva_' + animation).getContext('2d');
      return 'page';
    } catch {
      return 'worker';
    }
  }, id);

// An init script for a browser that cannot hand a canvas to a worker: the player then draws on
// the page's thread.
export function withoutOffscreenCanvas() {
  delete window.OffscreenCanvas;
}

// Moves the fake clock on by `ms` milliseconds, running every timer that falls due.
export const advance = (page, ms) => page.clock.runFor(ms);

export const call = (page, expression, ...args) =>
  page.evaluate(([source, values]) => window[source](...values), [expression, args]);

// The frame the player shows (its position is the frame after it).
export const shownFrame = (page, id) => page.evaluate((a) => Tesselink_progressvalue[a] - 1, id);

// An init script that counts every timer and animation frame callback the page runs, so that a
// test can tell that a player does no work at all.
export function countCallbacks() {
  window.callbacks = 0;
  for (const name of ['setTimeout', 'setInterval', 'requestAnimationFrame', 'requestIdleCallback']) {
    const original = window[name];
    if (!original) continue;
    window[name] = function (callback, ...rest) {
      const counted = typeof callback === 'function' ? (...args) => (window.callbacks++, callback(...args)) : callback;
      return original.call(this, counted, ...rest);
    };
  }
}
export const callbacksSince = (page) =>
  page.evaluate(() => {
    const count = window.callbacks;
    window.callbacks = 0;
    return count;
  });

// Replays the animation's blocks from its sheet (or pieces) on a canvas of its own, frame after
// frame, the slow and plain way, and has the player jump to each frame in turn, forward one
// frame at a time, then back to some of them from the end. The pictures are compared at about
// 25 frames going forward and 8 going back, spread over the animation. Returns null when the
// player showed each of them exactly as the replay, else the first frame and pixel that differ.
export const framesDifferFromReplay = (page, id) =>
  page.evaluate(async (animation) => {
    const source = Tesselink_img_src[animation];
    const sheets = await Promise.all(
      (Array.isArray(source) ? source : [source]).map(async (address) => {
        const image = new Image();
        image.src = address;
        await image.decode();
        return image;
      }),
    );
    const width = Tesselink_width[animation];
    const height = Tesselink_height[animation];
    const replay = Object.assign(document.createElement('canvas'), { width, height }).getContext('2d', { willReadFrequently: true });
    const coords = Tesselink_blocs_coords[animation];
    const pixels = (context) => new Uint32Array(context.getImageData(0, 0, width, height).data.buffer);
    const differ = async (expected, f, how) => {
      const shown = await Tesselink_picture(animation);
      if (shown.width !== width || shown.height !== height) return `frame ${f} (${how}): ${shown.width} x ${shown.height} shown`;
      const got = new Uint32Array(shown.data.buffer);
      for (let i = 0; i < got.length; i++) {
        if (got[i] !== expected[i]) return `frame ${f} (${how}): pixel (${i % width}, ${Math.floor(i / width)}) differs`;
      }
      return null;
    };
    const forwardStep = Math.ceil(coords.length / 25);
    const backStep = Math.max(7, Math.ceil(coords.length / 8));
    const kept = [];
    for (let f = 0; f < coords.length; f++) {
      for (const [sx, sy, w, h, dx, dy, piece] of coords[f]) replay.drawImage(sheets[piece ?? 0], sx, sy, w, h, dx, dy, w, h);
      SetTessProgress(animation, f);
      const last = f === coords.length - 1;
      const back = (coords.length - 1 - f) % backStep === 0;
      if (f % forwardStep !== 0 && !last && !back) continue;
      const expected = pixels(replay);
      if (back) kept.push([f, expected]);
      const problem = await differ(expected, f, 'forward');
      if (problem) return problem;
    }
    for (const [f, expected] of kept.reverse()) {
      SetTessProgress(animation, f);
      const problem = await differ(expected, f, 'back');
      if (problem) return problem;
    }
    return null;
  }, id);
