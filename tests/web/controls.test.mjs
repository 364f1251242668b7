// The control bar (play/pause, time, speed, progress track), the chapter buttons, the chapter
// title overlay and the keys of the controls.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { launchBrowser, openPage } from './support/browser.mjs';
import { LAB_STYLE, WEBSITE } from './support/fixtures.mjs';
import { advance, assertCanvasShows, call, computedStyle, isShown, progressShown, styleOf, text, waitForPlayer } from './support/page_helpers.mjs';
import { fortyFrames, serveStandalone, timingFrames } from './support/scenes.mjs';

const WITH_OVERLAY = 'AAA1';
const AS_GENERATED = 'BBB2';
const FAST = 'CCC3';
const CHAPTERS = [
  ['Intro', 3],
  ['Say &quot;hi&quot; to Bob&#39;s dog', 20],
  ['End', 35],
];
const PLAY = '\u2590\u2590';
const PAUSED = '\u25ba';

let browser;
let scene;
const forty = fortyFrames();

before(async () => {
  browser = await launchBrowser();
  scene = await serveStandalone([
    { id: WITH_OVERLAY, name: 'overlay', animation: forty, chapters: CHAPTERS, buttonWeight: 'bold', labStyle: LAB_STYLE },
    { id: AS_GENERATED, name: 'plain', animation: forty, chapters: CHAPTERS },
    { id: FAST, name: 'fast', animation: timingFrames(), speed: '2.0' },
  ]);
});
after(async () => {
  await browser?.close();
  await scene?.server.close();
});

async function openScene() {
  const opened = await openPage(browser, scene.url);
  for (const id of [WITH_OVERLAY, AS_GENERATED, FAST]) await waitForPlayer(opened.page, id);
  return opened;
}

// Clicks an element `times` times inside the page and returns the speed field after each click.
const pressSpeed = (page, elementId, times) =>
  page.evaluate(
    ([e, n]) => {
      const shown = [];
      for (let k = 0; k < n; k++) {
        document.getElementById(e).click();
        shown.push(document.getElementById(e.replace(/^TL_sp[mp]_/, 'TL_sp_')).innerHTML);
      }
      return shown;
    },
    [elementId, times],
  );

describe('speed', () => {
  test('steps up from 1.0 to the 9.6 limit and down to the 0.1 limit', async () => {
    const { page, context } = await openScene();
    const id = WITH_OVERLAY;
    assert.equal(await text(page, `TL_sp_${id}`), '1.0');
    await page.hover(`#TL_canva_${id}`, { position: { x: 20, y: 10 } });
    await page.click(`#TL_spp_${id}`);
    assert.equal(await text(page, `TL_sp_${id}`), '1.1', 'a pointer click on "+"');
    const up = ['1.2', '1.3', '1.4', '1.5', '1.6', '1.8', '2.0', '2.2', '2.4', '2.6', '2.8', '3.0', '3.2', '3.4', '3.6', '3.8', '4.0',
      '4.2', '4.6', '5.0', '5.4', '5.8', '6.2', '6.6', '7.0', '7.4', '7.8', '8.2', '8.6', '9.0', '9.4', '9.6', '9.6'];
    assert.deepEqual(await pressSpeed(page, `TL_spp_${id}`, up.length), up);
    assert.equal(await page.evaluate((a) => Tesselink_delay[a], id), 9.6);
    const down = ['9.2', '8.8', '8.4', '8.0', '7.6', '7.2', '6.8', '6.4', '6.0', '5.6', '5.2', '4.8', '4.4', '4.0', '3.8', '3.6', '3.4',
      '3.2', '3.0', '2.8', '2.6', '2.4', '2.2', '2.0', '1.8', '1.6', '1.4', '1.3', '1.2', '1.1', '1.0', '0.9', '0.8', '0.7',
      '0.6', '0.5', '0.4', '0.3', '0.2', '0.1', '0.1'];
    assert.deepEqual(await pressSpeed(page, `TL_spm_${id}`, down.length), down);
    assert.equal(await page.evaluate((a) => Tesselink_delay[a], id), 0.1);
    await context.close();
  });

  test('steps around the step-size borders', async () => {
    const { page, context } = await openScene();
    const id = WITH_OVERLAY;
    const cases = [
      { from: 1.5, faster: '1.6', slower: '1.4' },
      { from: 1.6, faster: '1.8', slower: '1.4' },
      { from: 4.0, faster: '4.2', slower: '3.8' },
      { from: 4.2, faster: '4.6', slower: '3.8' },
      { from: 9.4, faster: '9.6', slower: '9.0' },
      { from: 0.2, faster: '0.3', slower: '0.1' },
    ];
    for (const { from, faster, slower } of cases) {
      await page.evaluate(([a, f]) => (Tesselink_delay[a] = f), [id, from]);
      assert.deepEqual(await pressSpeed(page, `TL_spp_${id}`, 1), [faster], `faster from ${from}`);
      await page.evaluate(([a, f]) => (Tesselink_delay[a] = f), [id, from]);
      assert.deepEqual(await pressSpeed(page, `TL_spm_${id}`, 1), [slower], `slower from ${from}`);
    }
    await context.close();
  });

  test('the field shows "1.0" until the first press, which starts from the animation\'s own factor', async () => {
    const { page, context } = await openScene();
    assert.equal(await text(page, `TL_sp_${FAST}`), '1.0');
    assert.deepEqual(await pressSpeed(page, `TL_spp_${FAST}`, 1), ['2.2']);
    assert.equal(await text(page, `TL_sp_${WITH_OVERLAY}`), '1.0', 'the other animations keep their own speed');
    await context.close();
  });
});

describe('control bar', () => {
  test('play/pause toggles its symbol, size and label, and its title names its key', async () => {
    const { page, context } = await openScene();
    const id = WITH_OVERLAY;
    const button = `TL_pp_${id}`;
    const state = () =>
      page.evaluate((b) => {
        const e = document.getElementById(b);
        return [e.innerHTML, e.style.fontSize, e.getAttribute('aria-label'), e.getAttribute('title')];
      }, button);
    assert.deepEqual(await state(), [PLAY, '0.6em', 'Pause', 'Pause (Space)']);
    assert.equal(await styleOf(page, button, 'width'), '24px');
    await page.click(`#${button}`);
    assert.equal(await page.evaluate((a) => Tesselink_play[a], id), false);
    assert.deepEqual(await state(), [PAUSED, '1em', 'Play', 'Play (Space)']);
    await page.click(`#${button}`);
    assert.equal(await page.evaluate((a) => Tesselink_play[a], id), true);
    assert.deepEqual(await state(), [PLAY, '0.6em', 'Pause', 'Pause (Space)']);
    await context.close();
  });

  test('stands below the picture and stays shown, so that it never hides part of the recording', async () => {
    const { page, context } = await openScene();
    const id = AS_GENERATED;
    const boxes = async () => {
      const canvas = await page.locator(`#TL_canva_${id}`).boundingBox();
      const bar = await page.locator(`#TL_div_${id}`).boundingBox();
      return { canvasBottom: canvas.y + canvas.height, barTop: bar.y, barWidth: bar.width, canvasWidth: canvas.width };
    };
    const check = async (when) => {
      const b = await boxes();
      assert.ok(b.barTop >= b.canvasBottom, `${when}: the bar starts at ${b.barTop}, the picture ends at ${b.canvasBottom}`);
      assert.equal(b.barWidth, b.canvasWidth, `${when}: as wide as the picture`);
      assert.equal(await isShown(page, `TL_div_${id}`), true, `${when}: shown`);
    };
    await check('at rest');
    const canvas = await page.locator(`#TL_canva_${id}`).boundingBox();
    await page.mouse.move(canvas.x + 30, canvas.y + 10);
    await check('under the pointer');
    await advance(page, 7000);
    await check('with the pointer resting for 7 s');
    await page.mouse.move(700, 5);
    await check('after the pointer left');
    await context.close();
  });

  test('the track thickens under the pointer and its hint shows the time there', async () => {
    const { page, context } = await openScene();
    const id = AS_GENERATED;
    const width = await page.evaluate((a) => document.getElementById('TL_b1_' + a).offsetWidth, id);
    const cases = [
      { x: 5, hint: '0:00', left: 0 },
      { x: Math.round(width / 2), hint: '0:02', left: Math.round(width / 2) - 28 },
      { x: width - 3, hint: '0:03', left: width - 56 },
    ];
    for (const { x, hint, left } of cases) {
      await page.hover(`#TL_b1_${id}`, { position: { x, y: 8 } });
      assert.equal(await text(page, `TL_tt_${id}`), hint, `hint at x ${x}`);
      assert.equal(await styleOf(page, `TL_tt_${id}`, 'left'), left + 'px', `hint place at x ${x}`);
      assert.equal(await page.evaluate((a) => Tesselink_xpos[a], id), x);
    }
    assert.equal(await isShown(page, `TL_tt_${id}`), true);
    assert.equal(await computedStyle(page, `TL_rl_${id}`, 'height'), '6px');
    assert.equal(await computedStyle(page, `TL_b2_${id}`, 'height'), '6px');

    await page.hover(`#TL_canva_${id}`, { position: { x: 20, y: 10 } });
    assert.equal(await isShown(page, `TL_tt_${id}`), false);
    assert.equal(await computedStyle(page, `TL_rl_${id}`, 'height'), '4px');
    assert.equal(await computedStyle(page, `TL_b2_${id}`, 'height'), '4px');
    await context.close();
  });

  test('carries the "Powered by" mark linking to the web site', async () => {
    const { page, context } = await openScene();
    const mark = await page.evaluate((a) => {
      const link = document.getElementById('TL_pw_' + a);
      return { href: link.href, text: link.textContent, parent: link.parentNode.lastChild === link };
    }, WITH_OVERLAY);
    assert.deepEqual(mark, { href: WEBSITE, text: 'Powered by Tesselink', parent: true });
    await context.close();
  });
});

describe('chapters', () => {
  const highlighted = (page, id) =>
    page.evaluate((a) => {
      const states = [];
      for (let i = 0; ; i++) {
        const button = document.getElementById(`TL_btn_${a}_${i}`);
        if (!button) return states;
        states.push(`${button.style.color}/${button.style.fontWeight}`);
      }
    }, id);
  const ON = 'rgb(255, 113, 44)/bold';
  const OFF = 'rgb(54, 54, 54)/normal';
  const expectedFor = (frame) => {
    let current = 0;
    CHAPTERS.forEach(([, start], i) => {
      if (frame >= start) current = i;
    });
    return CHAPTERS.map((_, i) => (i === current ? ON : OFF));
  };

  test('buttons carry the titles, and the current chapter is highlighted, the first one before its start', async () => {
    const { page, context } = await openScene();
    const id = WITH_OVERLAY;
    const buttons = await page.evaluate((a) => {
      return [0, 1, 2].map((i) => {
        const b = document.getElementById(`TL_btn_${a}_${i}`);
        return [b.textContent, b.getAttribute('href'), b.className, b.getAttribute('aria-label')];
      });
    }, id);
    assert.deepEqual(buttons, [
      ['Intro', `#${id}#3`, `TBS_${id}`, 'Chapter: Intro'],
      ['Say "hi" to Bob\'s dog', `#${id}#20`, `TBS_${id}`, 'Chapter: Say "hi" to Bob\'s dog'],
      ['End', `#${id}#35`, `TBS_${id}`, 'Chapter: End'],
    ]);
    // Each frame shows within one display frame (16 ms) of its time.
    for (let frame = 0; frame < 40; frame++) {
      if (frame > 0) await advance(page, frame === 1 ? 116 : 100);
      assert.deepEqual(await highlighted(page, id), expectedFor(frame), `after frame ${frame}`);
    }
    await advance(page, 100);
    assert.deepEqual(await highlighted(page, id), expectedFor(0), 'after the loop');
    await context.close();
  });

  test("a click, also while paused, shows the chapter's first frame at once", async () => {
    const { page, context } = await openScene();
    const id = WITH_OVERLAY;
    await advance(page, 116);
    await page.click(`#TL_pp_${id}`);
    await page.click(`#TL_btn_${id}_1`);
    assert.equal(await page.evaluate(() => location.hash), '', 'the link is not followed');
    await assertCanvasShows(page, id, forty.pictures[20], 'frame 20');
    assert.equal(await text(page, `TL_time_${id}`), '0:02 / 0:04');
    assert.ok(Math.abs((await progressShown(page, id)) - 50) < 0.1, 'the progress shows half the animation');
    assert.deepEqual(await highlighted(page, id), expectedFor(20));
    await advance(page, 500);
    await assertCanvasShows(page, id, forty.pictures[20], 'stays while paused');

    await page.click(`#TL_pp_${id}`);
    await advance(page, 116);
    await assertCanvasShows(page, id, forty.pictures[21], 'goes on from there');
    await context.close();
  });
});

describe('chapter title overlay', () => {
  const overlay = (page, id) =>
    page.evaluate((a) => {
      const element = document.getElementById('BtnTitle_div_' + a);
      return [element.innerHTML, element.style.opacity];
    }, id);

  test('fades in to 0.6 in steps of 0.02, stays 8 s and fades out, when its style is set', async () => {
    const { page, context } = await openScene();
    const id = WITH_OVERLAY;
    const styleText = await page.evaluate(
      (a) => document.getElementById(a).previousSibling.textContent,
      id,
    );
    assert.equal(styleText, `  div.DBS_${id} { ${LAB_STYLE} }\n`);
    assert.equal(await computedStyle(page, `BtnTitle_div_${id}`, 'top'), '8px', 'the style applies');
    // Paused, so that the next chapter does not start during the fade; a jump shows the start.
    await call(page, 'Tesselink_pp', id);
    await call(page, 'SetTessProgress', id, 3);
    assert.deepEqual(await overlay(page, id), ['Intro', '0'], 'title set at the chapter start');
    // Steps every 36 ms: 0.02 at 36 ms up to 0.6 at 1080 ms; the step at 1116 ms starts the
    // 8 s hold; from 9116 ms down by 0.02 every 36 ms to 0.04 at 10088 ms, then 0.
    const samples = [
      [35, '0'],
      [37, '0.02'],
      [73, '0.04'],
      [1079, '0.58'],
      [1081, '0.6'],
      [9115, '0.6'],
      [9117, '0.58'],
      [10087, '0.06'],
      [10089, '0.04'],
      [10125, '0'],
      [10400, '0'],
    ];
    let now = 0;
    for (const [at, opacity] of samples) {
      await advance(page, at - now);
      now = at;
      assert.deepEqual(await overlay(page, id), ['Intro', opacity], `${at} ms after the chapter start`);
    }
    await context.close();
  });

  test('never shows without a style, as generated', async () => {
    const { page, context } = await openScene();
    await advance(page, 300);
    assert.deepEqual(await overlay(page, AS_GENERATED), ['', '0']);
    await advance(page, 1100);
    assert.deepEqual(await overlay(page, AS_GENERATED), ['', '0']);
    await context.close();
  });
});

describe('keyboard', () => {
  test('controls are labelled, their titles name their keys, and Tab reaches them starting at the animation', async () => {
    const { page, context } = await openScene();
    const id = WITH_OVERLAY;
    const controls = await page.evaluate((a) =>
      ['TL_b1_', 'TL_pp_', 'TL_spm_', 'TL_spp_'].map((prefix) => {
        const e = document.getElementById(prefix + a);
        return [e.getAttribute('role'), e.getAttribute('tabindex'), e.getAttribute('aria-label'), e.getAttribute('title')];
      }), id);
    assert.deepEqual(controls, [
      ['slider', '0', 'Seek', 'Seek (\u2190 \u2192: 5 s back or forward, Home: start, End: end)'],
      ['button', '0', 'Pause', 'Pause (Space)'],
      ['button', '0', 'Slower', 'Slower (-)'],
      ['button', '0', 'Faster', 'Faster (+)'],
    ]);
    const order = [];
    for (let k = 0; k < 10; k++) {
      await page.keyboard.press('Tab');
      order.push(await page.evaluate(() => document.activeElement.id));
    }
    assert.deepEqual(order, [
      id, `TL_b1_${id}`, `TL_pp_${id}`, `TL_spm_${id}`, `TL_spp_${id}`, `TL_pw_${id}`,
      `TL_btn_${id}_0`, `TL_btn_${id}_1`, `TL_btn_${id}_2`, AS_GENERATED,
    ]);
    await context.close();
  });

  test('Space, arrows, + and -, Home and End work the animation that has the focus, and only it', async () => {
    const { page, context } = await openScene();
    const id = AS_GENERATED;
    const state = () =>
      page.evaluate((a) => [Tesselink_progressvalue[a] - 1, Tesselink_play[a], document.getElementById('TL_sp_' + a).innerHTML], id);
    await advance(page, 1216);
    await page.focus(`#${id}`);
    const steps = [
      [' ', [12, false, '1.0'], 'Space pauses'],
      ['ArrowRight', [39, false, '1.0'], 'five seconds on, at most to the end (of 4 s)'],
      ['ArrowLeft', [0, false, '1.0'], 'five seconds back, at least to the start'],
      ['End', [39, false, '1.0'], 'the last frame'],
      ['Home', [0, false, '1.0'], 'the first frame'],
      ['+', [0, false, '1.1'], 'faster'],
      ['-', [0, false, '1.0'], 'slower'],
      ['-', [0, false, '0.9'], 'slower again'],
      [' ', [0, true, '0.9'], 'Space plays'],
    ];
    for (const [key, expected, what] of steps) {
      await page.keyboard.press(key);
      assert.deepEqual(await state(), expected, `${key}: ${what}`);
    }
    const other = await page.evaluate((a) => [Tesselink_play[a], Tesselink_delay[a]], WITH_OVERLAY);
    assert.deepEqual(other, [true, 1.0], 'the other animations are left alone');

    // Keys pressed elsewhere on the page are the page's own.
    await page.evaluate(() => document.activeElement.blur());
    await page.keyboard.press(' ');
    await page.keyboard.press('End');
    assert.deepEqual((await state()).slice(1), [true, '0.9']);
    await context.close();
  });

  test('Enter and Space do what a click does', async () => {
    const { page, context } = await openScene();
    const id = WITH_OVERLAY;
    await page.focus(`#TL_pp_${id}`);
    await page.keyboard.press('Enter');
    assert.equal(await text(page, `TL_pp_${id}`), PAUSED);
    await page.keyboard.press(' ');
    assert.equal(await text(page, `TL_pp_${id}`), PLAY);
    await page.keyboard.press('Enter');

    await page.focus(`#TL_spp_${id}`);
    await page.keyboard.press('Enter');
    assert.equal(await text(page, `TL_sp_${id}`), '1.1');
    await page.focus(`#TL_spm_${id}`);
    await page.keyboard.press(' ');
    assert.equal(await text(page, `TL_sp_${id}`), '1.0');

    await page.focus(`#TL_btn_${id}_2`);
    await page.keyboard.press(' ');
    await assertCanvasShows(page, id, forty.pictures[35], 'Space on a chapter jumps to it');
    await page.focus(`#TL_btn_${id}_1`);
    await page.keyboard.press('Enter');
    await assertCanvasShows(page, id, forty.pictures[20], 'Enter on a chapter jumps to it');
    assert.equal(await page.evaluate(() => location.hash), '');

    // Without a pointer position the track seeks to the start.
    await page.focus(`#TL_b1_${id}`);
    await page.keyboard.press('Enter');
    await assertCanvasShows(page, id, forty.pictures[0], 'Enter on the track');
    assert.equal(await text(page, `TL_time_${id}`), '0:00 / 0:04');
    await context.close();
  });
});
