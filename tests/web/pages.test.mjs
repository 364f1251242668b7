// The player on whole pages: the elements it builds and where, several animations on a page,
// animations that fail to load, the self-contained page, and the drawing mode per browser.
import assert from 'node:assert/strict';
import { readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { IE10_AGENT, IE11_AGENT, launchBrowser, openPage } from './support/browser.mjs';
import {
  LAB_STYLE,
  PLAYER_PATH,
  animationScriptLines,
  embedTag,
  makeFolder,
  selfContainedPageLines,
  splitLines,
  writeAnimationFiles,
  writeLines,
} from './support/fixtures.mjs';
import { encodePng } from './support/png.mjs';
import { advance, assertCanvasShows, assertPicture, call, decodePngInPage, fromElsewhere, text, waitForPlayer } from './support/page_helpers.mjs';
import { fortyFrames, serveStandalone, timingFrames } from './support/scenes.mjs';
import { serveFolder } from './support/server.mjs';

const CHAPTERS = [
  ['Intro', 3],
  ['Later', 20],
];
const forty = fortyFrames();
const slow = fortyFrames({ duration: 250 });

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(() => browser?.close());

describe('elements', () => {
  let scene;
  before(async () => {
    scene = await serveStandalone([
      { id: 'E1', name: 'below', animation: forty, chapters: CHAPTERS },
      { id: 'E2', name: 'above', animation: forty, chapters: CHAPTERS, position: 'above' },
    ]);
  });
  after(() => scene?.server.close());

  test('the container holds surface, title overlay and control bar, with the chapter row below or above', async () => {
    const { page, context, errors } = await openPage(browser, scene.url);
    await waitForPlayer(page, 'E1');
    await waitForPlayer(page, 'E2');
    const layout = await page.evaluate(() => {
      const describe = (e) => (e.id ? e.tagName.toLowerCase() + '#' + e.id : e.tagName.toLowerCase());
      const body = Array.from(document.body.children).map(describe);
      const container = document.getElementById('E1');
      const bar = document.getElementById('TL_div_E1');
      return {
        body,
        container: [container.className, container.style.display, container.style.position, container.style.width, container.style.maxWidth],
        children: Array.from(container.children).map(describe),
        bar: Array.from(bar.children).map((row) => Array.from(row.children).map(describe).join(' ') || describe(row)),
        track: Array.from(document.getElementById('TL_b1_E1').children).map(describe),
        canvas: (() => {
          const c = document.getElementById('TL_canva_E1');
          return [c.className, c.width, c.height, c.style.width, c.style.height, c.style.border];
        })(),
        overlay: (() => {
          const o = document.getElementById('BtnTitle_div_E1');
          return [o.className, o.style.position, o.style.zIndex, o.style.opacity];
        })(),
        chapterStyle: container.nextElementSibling.textContent,
        row: (() => {
          const r = document.getElementById('TL_btn_E1');
          return [r.style.width, r.style.display, r.style.marginBottom, r.children.length];
        })(),
        loaded: Array.from(document.head.querySelectorAll('script')).map((s) => s.getAttribute('src')),
      };
    });
    assert.deepEqual(layout.body, [
      'h1',
      'style', 'div#E1', 'style', 'div#TL_btn_E1', 'script#Tesselink',
      'style', 'style', 'div#TL_btn_E2', 'div#E2', 'script#Tesselink',
      'hr',
    ]);
    // The picture's width and its border: shown at its own size, it is never scaled.
    assert.deepEqual(layout.container, ['TL_md', 'inline-block', 'relative', '100%', '192px']);
    assert.deepEqual(layout.children, ['canvas#TL_canva_E1', 'div#BtnTitle_div_E1', 'div#TL_div_E1']);
    assert.deepEqual(layout.bar, [
      'div#TL_b1_E1',
      'div#TL_pp_E1 div#TL_time_E1 div#TL_spm_E1 div#TL_sp_E1 div#TL_spp_E1 a#TL_pw_E1',
    ]);
    assert.deepEqual(layout.track, ['div#TL_rl_E1', 'div#TL_b2_E1', 'div#TL_tt_E1']);
    assert.deepEqual(layout.canvas, ['anim_target', 190, 100, '100%', 'auto', '1px solid rgb(136, 136, 136)']);
    assert.deepEqual(layout.overlay, ['DBS_E1', 'absolute', '100', '0']);
    assert.match(layout.chapterStyle, /^ {2}a\.TBS_E1 \{ float:none !important;.*outline:none; \}\n {2}a\.TBS_E1:hover \{ border:1px solid #ff712c;background-color:#f8f8f8; \}\n$/);
    assert.deepEqual(layout.row, ['100%', 'inline-block', '8px', 2]);
    // Each animation script is loaded once, by the address the page gives (a cache may keep it).
    assert.deepEqual(layout.loaded, ['below.js', 'above.js']);
    assert.deepEqual(errors, []);
    await context.close();
  });
});

describe('several animations on a page', () => {
  let scene;
  before(async () => {
    scene = await serveStandalone(
      [
        { id: 'A1', name: 'first', animation: forty },
        { id: 'B2', name: 'second', animation: slow },
      ],
      { between: ['  <script>window.firstInit = Tesselink_init; window.firstTables = Tesselink_img_src;</script>'] },
    );
  });
  after(() => scene?.server.close());

  test('two standalone embeds play independently; the player file runs twice but starts once', async () => {
    const { page, context, errors } = await openPage(browser, scene.url);
    await waitForPlayer(page, 'A1');
    await waitForPlayer(page, 'B2');
    assert.equal(await page.evaluate(() => window.firstInit === Tesselink_init && window.firstTables === Tesselink_img_src), true);
    assert.equal(await page.evaluate(() => document.querySelectorAll('.TL_md').length), 2);

    await advance(page, 1016);
    await assertCanvasShows(page, 'A1', forty.pictures[10], 'first animation, 100 ms frames');
    await assertCanvasShows(page, 'B2', slow.pictures[4], 'second animation, 250 ms frames');
    await call(page, 'Tesselink_pp', 'A1');
    await call(page, 'SetTessProgress', 'B2', 30);
    await advance(page, 266);
    await assertCanvasShows(page, 'A1', forty.pictures[10], 'the paused one stays');
    await assertCanvasShows(page, 'B2', slow.pictures[31], 'the other one jumped and goes on');
    assert.equal(await text(page, 'TL_time_A1'), '0:01 / 0:04');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('an animation whose sheet or script fails to load leaves the others playing', async () => {
    const folder = makeFolder();
    const good = writeAnimationFiles(folder, { id: 'C3', name: 'good', animation: forty });
    const noSheet = writeAnimationFiles(folder, { id: 'D4', name: 'nosheet', animation: forty });
    rmSync(join(folder, 'nosheet.png'));
    writeLines(join(folder, 'page.html'), [
      '<!doctype html>', '<html><body>',
      embedTag('E5', 'missing.js'), embedTag(noSheet.id, noSheet.scriptName), embedTag(good.id, good.scriptName),
      '</body></html>',
    ]);
    const server = await serveFolder(folder);
    const { page, context } = await openPage(browser, server.url('page.html'));
    await waitForPlayer(page, 'C3');
    await advance(page, 316);
    await assertCanvasShows(page, 'C3', forty.pictures[3], 'the good animation plays');
    const broken = await page.evaluate(() => ({
      missingScript: document.getElementById('E5'),
      panel: document.getElementById('TL_wait_D4')?.innerHTML,
      panelPlace: document.getElementById('D4')?.lastChild.id,
    }));
    assert.deepEqual(broken, { missingScript: null, panel: '<br>&nbsp;&nbsp;Loading...', panelPlace: 'TL_wait_D4' });
    await context.close();
    await server.close();
  });
});

describe('self-contained page', () => {
  const build = (folder, extra = []) => {
    const id = '19540CB';
    const scriptLines = animationScriptLines({ id, sheetName: 'MyProject', animation: forty, chapters: CHAPTERS });
    const page = join(folder, 'MyProject-AllInOnePage.html');
    writeLines(page, selfContainedPageLines({
      title: 'Sample project',
      id,
      scriptName: 'MyProject-AllInOnePage.js',
      playerLines: splitLines(readFileSync(PLAYER_PATH, 'latin1')),
      scriptLines,
      sheetBase64: encodePng(forty.sheet).toString('base64'),
      extra,
    }));
    return { id, page };
  };

  test('plays opened alone from a folder, with the player joined into one line', async () => {
    const folder = makeFolder();
    const { id, page: file } = build(folder);
    const url = pathToFileURL(file).href;
    const { page, context, errors, requests } = await openPage(browser, url);
    await waitForPlayer(page, id);
    await assertCanvasShows(page, id, forty.pictures[0], 'frame 0');
    await advance(page, 1316);
    await assertCanvasShows(page, id, forty.pictures[13], 'frame 13');
    assert.equal(await page.evaluate((a) => document.getElementById(`TL_btn_${a}_1`).textContent, id), 'Later');
    assert.deepEqual(fromElsewhere(requests), [url], 'no other file is asked for');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('shows only its own animation, ignoring standalone embeds on the same page', async () => {
    const folder = makeFolder();
    const other = writeAnimationFiles(folder, { id: 'F00D', name: 'other', animation: forty });
    const { id } = build(folder, ['  ' + embedTag(other.id, other.scriptName)]);
    const server = await serveFolder(folder);
    const { page, context, errors } = await openPage(browser, server.url('MyProject-AllInOnePage.html'));
    await waitForPlayer(page, id);
    await advance(page, 516);
    await assertCanvasShows(page, id, forty.pictures[5], 'its own animation plays');
    const shown = await page.evaluate(() => Array.from(document.querySelectorAll('.TL_md')).map((c) => c.id));
    assert.deepEqual(shown, [id]);
    assert.deepEqual(errors, []);
    await context.close();
    await server.close();
  });
});

describe('drawing mode per browser', () => {
  let scene;
  before(async () => {
    scene = await serveStandalone([{ id: 'D1', name: 'demo', animation: forty, chapters: CHAPTERS, labStyle: LAB_STYLE }]);
  });
  after(() => scene?.server.close());

  const IE8_AGENT = 'Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 6.1; Trident/4.0)';
  const agents = [
    { name: 'Internet Explorer 8', agent: IE8_AGENT, divs: true },
    { name: 'Internet Explorer 10', agent: IE10_AGENT, divs: true },
    { name: 'Internet Explorer 11', agent: IE11_AGENT, divs: false },
    { name: 'Chromium', agent: undefined, divs: false },
  ];
  const bar = 'rgb(38, 38, 38)';
  for (const { name, agent, divs } of agents) {
    test(`${name} gets ${divs ? 'positioned elements' : 'a canvas'}`, async () => {
      const { page, context, errors } = await openPage(browser, scene.url, { userAgent: agent });
      await waitForPlayer(page, 'D1');
      const built = await page.evaluate(() => ({
        modediv: Tesselink_modediv,
        canvas: !!document.getElementById('TL_canva_D1'),
        divs: !!document.getElementById('TL_can_D1'),
        bar: getComputedStyle(document.getElementById('TL_div_D1')).backgroundColor,
      }));
      assert.deepEqual(built, { modediv: divs, canvas: !divs, divs, bar });
      assert.deepEqual(errors, []);
      await context.close();
    });
  }

  test('positioned elements show each frame exactly, pile up, and start over with the loop and with a jump back; no title overlay', async () => {
    const { page, context, errors } = await openPage(browser, scene.url, { userAgent: IE10_AGENT });
    await waitForPlayer(page, 'D1');
    const surface = page.locator('#TL_can_D1');
    const blockCount = (last) => forty.coords.slice(0, last + 1).reduce((n, blocks) => n + blocks.length, 0);
    const pieces = () =>
      page.evaluate(() =>
        Array.from(document.getElementById('TL_can_D1').children).map((d) =>
          [d.style.position, d.style.overflow, d.style.left, d.style.top, d.style.width, d.style.height, d.style.backgroundImage, d.style.backgroundPosition].join(' '),
        ),
      );
    const box = await surface.boundingBox();
    const clip = { x: Math.round(box.x), y: Math.round(box.y), width: forty.width, height: forty.height };
    // Played frame after frame, every block stays as an element; a jump leaves out those that
    // later blocks cover.
    const showsFrame = async (frame, { jumped = false } = {}) => {
      const shot = await decodePngInPage(page, await page.screenshot({ clip }));
      assertPicture(shot.data, forty.pictures[frame], `frame ${frame}`);
      const count = (await pieces()).length;
      if (jumped) assert.ok(count <= blockCount(frame), `${count} elements after a jump to frame ${frame}`);
      else assert.equal(count, blockCount(frame), `elements after frame ${frame}`);
    };
    assert.deepEqual(await page.evaluate(() => {
      const s = document.getElementById('TL_can_D1');
      const c = document.getElementById('D1');
      return [s.className, s.style.position, s.style.width, s.style.height, c.style.width, c.style.height];
    }), ['TL_candiv', 'absolute', '190px', '100px', '190px', '142px']);
    await showsFrame(0);
    assert.deepEqual(await pieces(), ['absolute hidden 0px 0px 190px 100px url("demo.png") 0px 0px']);
    await advance(page, 316);
    await showsFrame(3);
    const [sx, sy, w, h, dx, dy] = forty.coords[3][0];
    assert.equal((await pieces())[blockCount(2)], `absolute hidden ${dx}px ${dy}px ${w}px ${h}px url("demo.png") -${sx}px -${sy}px`);
    assert.deepEqual(
      await page.evaluate(() => [document.getElementById('BtnTitle_div_D1').innerHTML, document.getElementById('BtnTitle_div_D1').style.opacity]),
      ['', '0'],
      'no overlay at the chapter start',
    );
    await advance(page, 1000);
    await showsFrame(13);
    await call(page, 'SetTessProgress', 'D1', 6);
    await showsFrame(6, { jumped: true });
    assert.equal((await pieces())[0], 'absolute hidden 0px 0px 190px 100px url("demo.png") 0px 0px', 'from frame 0 on');
    await call(page, 'SetTessProgress', 'D1', 39);
    await showsFrame(39, { jumped: true });
    await advance(page, 216);
    await showsFrame(1);
    assert.deepEqual(errors, []);
    await context.close();
  });
});
