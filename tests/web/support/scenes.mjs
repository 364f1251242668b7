// The animations and pages the browser tests play.
import { join } from 'node:path';
import { buildAnimation, colour, makeFolder, standalonePageLines, writeAnimationFiles, writeLines } from './fixtures.mjs';
import { serveFolder } from './server.mjs';

export const WIDTH = 190;
export const HEIGHT = 100;

// 40 frames of 100 ms. Frames that are multiples of 7 change nothing, multiples of 5 put back a
// piece of frame 0 through its tile, multiples of 3 change two places; every frame paints over
// earlier ones, so a wrong drawing order or a missed frame shows in the pixels.
export function fortyFrames({ duration = 100 } = {}) {
  const frames = [{ duration, rects: [] }];
  for (let k = 1; k < 40; k++) {
    const rects = [];
    if (k % 7 === 0) {
      // nothing changes
    } else if (k % 5 === 0) {
      rects.push({ x: 10 * (k % 9), y: 5, w: 30, h: 20, restore: true });
    } else {
      rects.push({
        x: (k * 23) % 170,
        y: (k * 13) % 88,
        w: 12 + (k % 4) * 3,
        h: 6 + (k % 3) * 2,
        colour: colour(k % 32, (k * 5) % 32, (31 - k) % 32),
      });
      if (k % 3 === 0) rects.push({ x: (k * 11) % 180, y: 90, w: 8, h: 8, colour: colour(31, k % 32, 0) });
    }
    frames.push({ duration, rects });
  }
  return buildAnimation({
    width: WIDTH,
    height: HEIGHT,
    background: colour(3, 9, 20),
    firstRects: [{ x: 0, y: 0, w: 95, h: 30, colour: colour(28, 20, 4) }],
    frames,
  });
}

// Four frames whose show times at speed 2.0 are 500, 350, 100 and 50 ms.
export function timingFrames() {
  const rect = (k) => ({ x: 10 * k, y: 10, w: 10, h: 10, colour: colour(31, 8 * k, 0) });
  return buildAnimation({
    width: WIDTH,
    height: HEIGHT,
    background: colour(0, 0, 12),
    frames: [1000, 700, 200, 100].map((duration, k) => ({ duration, rects: k ? [rect(k)] : [] })),
  });
}

// Writes a standalone page with one embed per animation and serves its folder.
// animations: [{ id, name, animation, ...animation script options }]
export async function serveStandalone(animations, { between = [] } = {}) {
  const folder = makeFolder();
  const embeds = animations.map((a) => writeAnimationFiles(folder, a));
  writeLines(join(folder, 'page.html'), standalonePageLines('Player test', embeds, { between }));
  const server = await serveFolder(folder);
  return { folder, server, url: server.url('page.html') };
}
