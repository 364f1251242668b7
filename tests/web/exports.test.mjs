// The files that tesselink-cli export writes play in Chromium as a person would paste them: the
// GIF, the animated WebP and the APNG in an <img> (and move: what the page shows changes as
// time goes on), the MP4 and the WebM in a <video> that plays to its end. Chromium's own
// decoder gives every frame of the GIF as the APNG shows it.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launchBrowser } from './support/browser.mjs';
import { serveFolder } from './support/server.mjs';

const cli = process.env.TESSELINK_CLI;
const IMAGES = ['gif', 'webp', 'apng'];
const VIDEOS = ['mp4', 'webm'];

function runCli(...args) {
  return spawnSync(cli, args, { encoding: 'utf8', timeout: 600_000 });
}

describe('exports', { skip: cli ? false : 'TESSELINK_CLI is not set (ctest sets it to the built tesselink-cli)' }, () => {
  let browser;
  let server;
  let work;
  const lengths = {};
  before(async () => {
    work = mkdtempSync(join(tmpdir(), 'tesselink-exports-'));
    const sample = join(work, 'sample');
    const made = runCli('sample', '-o', sample);
    assert.equal(made.status, 0, made.stderr);
    // A quarter of the size keeps the encoding short; 960 x 600 becomes 240 x 150.
    for (const extension of [...IMAGES, ...VIDEOS]) {
      const exported = runCli('export', sample, '-o', join(work, 'out', `sample.${extension}`), '--scale', '1/4');
      assert.equal(exported.status, 0, exported.stderr);
      lengths[extension] = Number(/, ([0-9.]+) s, /.exec(exported.stdout)[1]);
    }
    // An empty page of the same origin, so that the pictures can be read back from a canvas.
    writeFileSync(join(work, 'out', 'blank.html'), '<!doctype html><title>exports</title>');
    server = await serveFolder(join(work, 'out'));
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
    await server?.close();
    if (work) rmSync(work, { recursive: true, force: true });
  });

  for (const extension of IMAGES) {
    test(`the ${extension} plays as an image`, async () => {
      const page = await browser.newPage();
      try {
        await page.goto(server.url('blank.html'));
        const size = await page.evaluate(async (url) => {
          const image = new Image();
          image.id = 'exported';
          image.src = url;
          await image.decode();
          document.body.style.margin = '0';
          document.body.appendChild(image);
          return { width: image.naturalWidth, height: image.naturalHeight };
        }, server.url(`sample.${extension}`));
        assert.deepEqual(size, { width: 240, height: 150 });
        // The sample's cursor moves from the start: a second later the picture differs.
        const shown = page.locator('#exported');
        const first = await shown.screenshot();
        await page.waitForTimeout(1000);
        const later = await shown.screenshot();
        assert.notDeepEqual(later, first, 'the picture does not move');
      } finally {
        await page.close();
      }
    });
  }

  test('every frame of the gif decodes in Chromium as the lossless apng shows it', async () => {
    const page = await browser.newPage();
    try {
      await page.goto(server.url('blank.html'));
      const differences = await page.evaluate(async ([gif, apng]) => {
        async function framesOf(url, type) {
          const data = await (await fetch(url)).arrayBuffer();
          const decoder = new ImageDecoder({ data, type, colorSpaceConversion: 'none' });
          await decoder.tracks.ready;
          const frames = [];
          for (let i = 0; i < decoder.tracks.selectedTrack.frameCount; ++i) {
            const { image } = await decoder.decode({ frameIndex: i });
            const canvas = new OffscreenCanvas(image.displayWidth, image.displayHeight);
            const context = canvas.getContext('2d');
            context.drawImage(image, 0, 0);
            image.close();
            frames.push(context.getImageData(0, 0, canvas.width, canvas.height).data);
          }
          decoder.close();
          return frames;
        }
        const [ours, lossless] = [await framesOf(gif, 'image/gif'), await framesOf(apng, 'image/png')];
        if (ours.length !== lossless.length) return `${ours.length} frames against ${lossless.length}`;
        // The mean difference of each frame's colour channels.
        return ours.map((frame, f) => {
          let sum = 0;
          for (let i = 0; i < frame.length; ++i) if (i % 4 !== 3) sum += Math.abs(frame[i] - lossless[f][i]);
          return sum / (frame.length * 0.75);
        });
      }, [server.url('sample.gif'), server.url('sample.apng')]);
      assert.ok(Array.isArray(differences) && differences.length > 1, `frames: ${differences}`);
      // The sample has more than 256 colours: close, not exact.
      assert.ok(Math.max(...differences) < 3, `mean differences ${differences.join(' ')}`);
    } finally {
      await page.close();
    }
  });

  for (const extension of VIDEOS) {
    test(`the ${extension} plays as a video to its end`, async () => {
      const page = await browser.newPage();
      try {
        await page.goto(server.url('blank.html'));
        const result = await page.evaluate(async (url) => {
          const video = document.createElement('video');
          video.muted = true;
          video.src = url;
          document.body.appendChild(video);
          await new Promise((resolve, reject) => {
            video.onloadedmetadata = resolve;
            video.onerror = () => reject(new Error(`cannot play: ${video.error?.message ?? 'unknown'}`));
          });
          const ended = new Promise((resolve) => (video.onended = resolve));
          video.playbackRate = 8;
          await video.play();
          await ended;
          return { width: video.videoWidth, height: video.videoHeight, duration: video.duration, at: video.currentTime };
        }, server.url(`sample.${extension}`));
        assert.equal(result.width, 240);
        assert.equal(result.height, 150);
        assert.ok(Math.abs(result.duration - lengths[extension]) < 0.1, `duration ${result.duration} s, exported ${lengths[extension]} s`);
        assert.ok(Math.abs(result.at - result.duration) < 0.1, `ended at ${result.at} s of ${result.duration} s`);
      } finally {
        await page.close();
      }
    });
  }
});
