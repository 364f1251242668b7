// The control bar (play/pause, speed, progress track, idle hiding), the chapter buttons, the
// chapter title overlay and keyboard use of the controls.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { launchBrowser, openPage } from './support/browser.mjs';
import { LAB_STYLE, WEBSITE } from './support/fixtures.mjs';
import { advance, assertCanvasShows, call, computedStyle, isShown, styleOf, text, waitForPlayer } from './support/page_helpers.mjs';
import { TRACK_WIDTH, fortyFrames, serveStandalone, timingFrames } from './support/scenes.mjs';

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
  test('play/pause toggles its symbol, size and label; pausing keeps the bar shown', async () => {
    const { page, context } = await openScene();
    const id = WITH_OVERLAY;
    const button = `TL_pp_${id}`;
    assert.equal(await isShown(page, `TL_div_${id}`), false, 'hidden at start');
    assert.equal(await text(page, button), PLAY);
    assert.equal(await styleOf(page, button, 'fontSize'), '0.6em');
    assert.equal(await styleOf(page, button, 'width'), '24px');

    await page.hover(`#TL_canva_${id}`, { position: { x: 20, y: 10 } });
    assert.equal(await isShown(page, `TL_div_${id}`), true, 'shown under the pointer');
    await page.click(`#${button}`);
    assert.equal(await page.evaluate((a) => Tesselink_play[a], id), false);
    assert.equal(await text(page, button), PAUSED);
    assert.equal(await styleOf(page, button, 'fontSize'), '1em');
    assert.equal(await page.getAttribute(`#${button}`, 'aria-label'), 'Play');
    await page.mouse.move(700, 5);
    assert.equal(await isShown(page, `TL_div_${id}`), true, 'pointer out keeps the bar of a paused animation');

    // Resuming restarts the idle count (a pointer click would restart it anyway, so call directly).
    const resumed = await page.evaluate((a) => {
      Tesselink_wait[a] = 50;
      Tesselink_pp(a);
      return [Tesselink_play[a], Tesselink_wait[a]];
    }, id);
    assert.deepEqual(resumed, [true, 0]);
    assert.equal(await text(page, button), PLAY);
    assert.equal(await styleOf(page, button, 'fontSize'), '0.6em');
    assert.equal(await page.getAttribute(`#${button}`, 'aria-label'), 'Pause');
    await page.hover(`#TL_canva_${id}`, { position: { x: 20, y: 10 } });
    await page.mouse.move(700, 5);
    assert.equal(await isShown(page, `TL_div_${id}`), false, 'pointer out hides the bar while playing');
    await context.close();
  });

  test('with the pointer resting, the bar disappears at the 62nd tick and comes back on the next move', async () => {
    const { page, context } = await openScene();
    const id = AS_GENERATED;
    const bar = `TL_div_${id}`;
    await advance(page, 50);
    await page.mouse.move(1, 1);
    const canvas = await page.locator(`#TL_canva_${id}`).boundingBox();
    await page.mouse.move(canvas.x + 30, canvas.y + 10);
    assert.equal(await page.evaluate((a) => Tesselink_wait[a], id), 0);
    for (let tick = 1; tick <= 61; tick++) {
      await advance(page, 100);
      assert.equal(await page.evaluate((a) => Tesselink_wait[a], id), tick);
    }
    assert.equal(await isShown(page, bar), true, 'still shown after 61 ticks');
    await advance(page, 100);
    assert.equal(await isShown(page, bar), false, 'hidden at the 62nd tick');
    await page.mouse.move(canvas.x + 31, canvas.y + 10);
    assert.equal(await isShown(page, bar), true, 'back on the next move');
    await context.close();
  });

  test('the track thickens under the pointer and its hint shows the position', async () => {
    const { page, context } = await openScene();
    const id = AS_GENERATED;
    await page.hover(`#TL_canva_${id}`, { position: { x: 20, y: 10 } });
    const cases = [
      { x: 5, hint: '3%', left: '10px' },
      { x: 60, hint: '37%', left: '20px' },
      { x: 150, hint: '93%', left: '90px' },
    ];
    for (const { x, hint, left } of cases) {
      await page.hover(`#TL_b1_${id}`, { position: { x, y: -2 } });
      assert.equal(await text(page, `TL_tt_${id}`), hint, `hint at x ${x}`);
      assert.equal(await styleOf(page, `TL_tt_${id}`, 'left'), left, `hint place at x ${x}`);
      assert.equal(await page.evaluate((a) => Tesselink_xpos[a], id), x);
    }
    assert.equal(await isShown(page, `TL_tt_${id}`), true);
    assert.equal(await computedStyle(page, `TL_b1_${id}`, 'borderTopWidth'), '5px');
    assert.equal(await computedStyle(page, `TL_b1_${id}`, 'height'), '0px');
    assert.equal(await computedStyle(page, `TL_b2_${id}`, 'borderTopWidth'), '5px');
    assert.equal(await computedStyle(page, `TL_b2_${id}`, 'marginTop'), '-5px');

    await page.hover(`#TL_canva_${id}`, { position: { x: 20, y: 10 } });
    assert.equal(await isShown(page, `TL_tt_${id}`), false);
    assert.equal(await computedStyle(page, `TL_b1_${id}`, 'borderTopWidth'), '3px');
    assert.equal(await computedStyle(page, `TL_b1_${id}`, 'height'), '2px');
    assert.equal(await computedStyle(page, `TL_b2_${id}`, 'borderTopWidth'), '3px');
    assert.equal(await computedStyle(page, `TL_b2_${id}`, 'marginTop'), '-3px');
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
    for (let frame = 0; frame < 40; frame++) {
      if (frame > 0) await advance(page, 100);
      assert.deepEqual(await highlighted(page, id), expectedFor(frame), `after frame ${frame}`);
    }
    await advance(page, 100);
    assert.deepEqual(await highlighted(page, id), expectedFor(0), 'after the loop');
    await context.close();
  });

  test('a click while paused moves the position at once and the picture on resume', async () => {
    const { page, context } = await openScene();
    const id = WITH_OVERLAY;
    await advance(page, 100);
    await page.hover(`#TL_canva_${id}`, { position: { x: 20, y: 10 } });
    await page.click(`#TL_pp_${id}`);
    await advance(page, 150);
    await page.click(`#TL_btn_${id}_1`);
    await advance(page, 2);
    assert.equal(await page.evaluate(() => location.hash), '', 'the link is not followed');
    assert.equal(await text(page, `TL_time_${id}`), '50%');
    assert.equal(await styleOf(page, `TL_b2_${id}`, 'width'), TRACK_WIDTH / 2 + 'px');
    await assertCanvasShows(page, id, forty.pictures[1], 'the picture stays');
    assert.deepEqual(await highlighted(page, id), expectedFor(1), 'the highlight stays');

    await page.click(`#TL_pp_${id}`);
    await advance(page, 2);
    await assertCanvasShows(page, id, forty.pictures[20], 'frame 20 after resuming');
    assert.deepEqual(await highlighted(page, id), expectedFor(20));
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
    // Slow the animation down so that the next chapter does not start during the fade.
    await advance(page, 250);
    await page.evaluate((a) => (Tesselink_delay[a] = 0.1), id);
    await advance(page, 50);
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
  test('controls are labelled buttons that Tab reaches, starting at the animation', async () => {
    const { page, context } = await openScene();
    const id = WITH_OVERLAY;
    const controls = await page.evaluate((a) =>
      ['TL_b1_', 'TL_pp_', 'TL_spm_', 'TL_spp_'].map((prefix) => {
        const e = document.getElementById(prefix + a);
        return [e.getAttribute('role'), e.getAttribute('tabindex'), e.getAttribute('aria-label'), e.getAttribute('title')];
      }), id);
    assert.deepEqual(controls, [
      ['button', '0', 'Seek', 'Seek'],
      ['button', '0', 'Pause', 'Pause'],
      ['button', '0', 'Slower', 'Slower'],
      ['button', '0', 'Faster', 'Faster'],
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
    assert.equal(await isShown(page, `TL_div_${id}`), true, 'focus shows the bar');
    await context.close();
  });

  test('Enter and Space do what a click does', async () => {
    const { page, context } = await openScene();
    const id = WITH_OVERLAY;
    await page.focus(`#${id}`);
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

    await advance(page, 150);
    await page.focus(`#TL_btn_${id}_2`);
    await page.keyboard.press(' ');
    await advance(page, 2);
    assert.equal(await text(page, `TL_time_${id}`), '87%', 'Space on a chapter jumps to it');
    await page.focus(`#TL_btn_${id}_1`);
    await page.keyboard.press('Enter');
    await advance(page, 2);
    assert.equal(await text(page, `TL_time_${id}`), '50%', 'Enter on a chapter jumps to it');
    assert.equal(await page.evaluate(() => location.hash), '');

    // Without a pointer position the track seeks to the start, and draws while paused.
    await page.focus(`#TL_b1_${id}`);
    await page.keyboard.press('Enter');
    await advance(page, 2);
    await assertCanvasShows(page, id, forty.pictures[0], 'Enter on the track');
    assert.equal(await text(page, `TL_time_${id}`), '2%');
    await context.close();
  });
});
