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

// Compares in the page, so that only the verdict crosses over.
export async function assertCanvasShows(page, id, picture, label) {
  const mismatch = await page.evaluate(
    ([animation, base64]) => {
      const canvas = document.getElementById('TL_canva_' + animation);
      const actual = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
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
export const computedStyle = (page, elementId, property) =>
  page.evaluate(([e, p]) => getComputedStyle(document.getElementById(e))[p], [elementId, property]);

// Moves the fake clock on by `ms` milliseconds, running every timer that falls due.
export const advance = (page, ms) => page.clock.runFor(ms);

export const call = (page, expression, ...args) =>
  page.evaluate(([source, values]) => window[source](...values), [expression, args]);
