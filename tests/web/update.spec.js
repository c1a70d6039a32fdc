// New releases reaching a browser that already holds the offline worker. Two builds of the
// launcher are used: the one under test (SHOPMORA_BIN) and a later release (SHOPMORA_NEXT_BIN,
// tests/launcher's shopmora-next-release), whose web tree differs in app.js alone.
const fs = require('fs');
const path = require('path');
const { test, expect } = require('@playwright/test');
const { openApp, readStorage, goTo, addRecord } = require('./helpers');
const { startLauncher } = require('./global-setup.js');
const stopLauncher = require('./global-teardown.js');

const CACHE = 'vantri-grocery-v1';
const BASE = 'http://127.0.0.1:19743/';
const NEXT_BIN = process.env.SHOPMORA_NEXT_BIN || 'build/tests/launcher/shopmora-next-release';
const WEB = path.join(__dirname, '..', '..', 'web');
const VERSION = /'([0-9a-f]{64})'/;

const source = (name) => fs.readFileSync(path.join(WEB, name), 'utf8');

/** The served sw.js with its version taken out, and the version. */
function splitVersion(text) {
  const match = text.match(VERSION);
  return match ? { version: match[1], rest: text.replace(match[1], '@TREE_SHA256@') } : { version: null, rest: text };
}

/** What the cache holds for `name`, read from `page`. */
async function cached(page, name) {
  return page.evaluate(async ([cache, n]) => {
    const hit = await (await caches.open(cache)).match(n);
    return hit ? hit.text() : null;
  }, [CACHE, name]);
}

/** Waits until the worker is active, then reloads so that it controls the page. */
async function underWorker(page) {
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.reload();
  await expect(page.locator('#nav .navbtn')).toHaveCount(13);
  expect(await page.evaluate(() => navigator.serviceWorker.controller !== null)).toBe(true);
}

/** Whether a newly installed worker is waiting for the old one's pages to close. */
async function newWorkerWaiting(page) {
  return page.evaluate(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    return Boolean(registration && registration.waiting);
  });
}

test.describe('the worker script carries the release', () => {
  test('the served sw.js is the source with the web tree\'s version written in', async ({ request }) => {
    const response = await request.get('sw.js');
    expect(response.headers()['content-type']).toBe('text/javascript; charset=utf-8');
    const { version, rest } = splitVersion(await response.text());
    expect(version).not.toBeNull();
    expect(rest).toBe(source('sw.js'));
    expect(rest).toContain(`const CACHE = '${CACHE}';`);
  });
});

test.describe('a new release', () => {
  test.afterEach(async () => {
    // Whatever happened, the rest of the run gets the build under test back.
    if (!(await fetch(BASE).then(() => true, () => false))) await startLauncher();
  });

  test('reaches a browser that holds the old worker once its old pages close, and keeps the shop\'s data', async ({ context, page, request }) => {
    // The first release: the worker installs and the page runs under it.
    const firstWorker = splitVersion(await (await request.get('sw.js')).text());
    await openApp(page);
    await goTo(page, 'sales');
    await addRecord(page, { customer: 'Release Rahim', product: 'চাল', qty: 1, total: 80, paid: 80 });
    await expect(page.locator('#main')).toContainText('Release Rahim');
    await underWorker(page);
    const oldApp = source('app.js');
    expect(await cached(page, 'app.js')).toBe(oldApp);
    const storage = await readStorage(page);

    // The later release takes the place of the first, as an installer does.
    await stopLauncher();
    await startLauncher(NEXT_BIN);
    try {
      const nextWorker = splitVersion(await (await request.get('sw.js')).text());
      const newApp = await (await request.get('app.js')).text();
      expect(newApp).not.toBe(oldApp);
      expect(nextWorker.rest).toBe(firstWorker.rest);
      expect(nextWorker.version).not.toBe(firstWorker.version);

      // Opening the page again makes the browser look at sw.js; the changed bytes install the new
      // worker, which waits while a page of the old one is open.
      await expect.poll(async () => {
        await page.reload();
        return newWorkerWaiting(page);
      }, { timeout: 30000 }).toBe(true);
      expect(await page.evaluate(() => navigator.serviceWorker.controller !== null)).toBe(true);

      // Every old page closes; the next one is under the new worker and gets the new file from
      // the cache, which still has its one name.
      await page.close();
      const next = await context.newPage();
      const appLoads = [];
      next.on('response', (r) => {
        if (r.url() === `${BASE}app.js`) appLoads.push(r);
      });
      await next.goto('./');
      await expect(next.locator('#nav .navbtn')).toHaveCount(13);
      expect(await newWorkerWaiting(next)).toBe(false);
      expect(await next.evaluate(() => navigator.serviceWorker.controller !== null)).toBe(true);
      expect(appLoads).toHaveLength(1);
      expect(appLoads[0].fromServiceWorker()).toBe(true);
      expect(await appLoads[0].text()).toBe(newApp);
      expect(await cached(next, 'app.js')).toBe(newApp);
      expect(await next.evaluate(() => caches.keys())).toEqual([CACHE]);

      // The shop's data is as it was.
      expect(await readStorage(next)).toEqual(storage);
      await goTo(next, 'sales');
      await expect(next.locator('#main')).toContainText('Release Rahim');
    } finally {
      await stopLauncher();
      await startLauncher();
    }
  });
});
