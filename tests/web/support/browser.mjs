// Starts Debian's Chromium through playwright-core; no browser is ever downloaded.
import { chromium } from 'playwright-core';

const ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
];

export const IE10_AGENT = 'Mozilla/5.0 (compatible; MSIE 10.0; Windows NT 6.2; Trident/6.0)';
export const IE11_AGENT = 'Mozilla/5.0 (Windows NT 6.3; Trident/7.0; rv:11.0) like Gecko';

export function launchBrowser() {
  return chromium.launch({
    executablePath: process.env.CHROMIUM_PATH || '/usr/bin/chromium',
    headless: true,
    args: ARGS,
  });
}

// A fresh context per page keeps cookies, storage and cache of one test away from the next.
// The clock stands still at START_TIME until the test moves it on with page.clock.runFor.
export const START_TIME = 1_000_000;

export async function openPage(browser, url, { userAgent, viewport, deviceScaleFactor, reducedMotion, initScript, waitUntil } = {}) {
  const context = await browser.newContext({
    userAgent,
    viewport: viewport ?? { width: 800, height: 600 },
    deviceScaleFactor,
    reducedMotion: reducedMotion ?? 'no-preference',
  });
  const page = await context.newPage();
  const errors = [];
  const requests = [];
  page.on('pageerror', (error) => errors.push(error));
  // A file that fails to load (a 404 of an icon, say) shows only as a console error.
  page.on('console', (message) => message.type() === 'error' && errors.push(message.text()));
  page.on('request', (request) => requests.push(request.url()));
  await page.clock.install({ time: START_TIME - 60_000 });
  await page.clock.pauseAt(START_TIME);
  if (initScript) await page.addInitScript(initScript);
  await page.goto(url, { waitUntil });
  return { page, context, errors, requests };
}
