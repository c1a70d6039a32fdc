// Offline use and installation: the worker's cache of the application's files, the page working
// while nothing serves it, and the install manifest.
const { test, expect } = require('@playwright/test');
const { openApp, readDB, goTo, addRecord } = require('./helpers');
const startLauncher = require('./global-setup.js');
const stopLauncher = require('./global-teardown.js');

const CACHE = 'vantri-grocery-v1';
const BASE = 'http://127.0.0.1:19743/';
const PICTURES = ['rice', 'lentil', 'oil', 'sugar', 'flour', 'salt', 'biscuit', 'noodles', 'soap', 'tea',
  'turmeric', 'chili', 'drink'];
const CACHED = ['', 'index.html', 'styles.css', 'app.js', 'config.js', 'manifest.json', 'vendor/fflate.js',
  'assets/icon.svg', ...PICTURES.map((p) => `assets/${p}.svg`)];

/** Waits until the worker is active, then reloads so that it controls the page. */
async function underWorker(page) {
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.reload();
  await expect(page.locator('#nav .navbtn')).toHaveCount(13);
  expect(await page.evaluate(() => navigator.serviceWorker.controller !== null)).toBe(true);
}

/** Every picture of the page has loaded and drawn. */
async function picturesDrawn(page) {
  return page.locator('img').evaluateAll((imgs) => imgs.length > 0 && imgs.every((i) => i.complete && i.naturalWidth > 0));
}

test.describe('offline cache', () => {
  test('the first start comes from the server; from the next, every listed file comes from the cache', async ({ page }) => {
    const fromWorker = [];
    page.on('response', (r) => fromWorker.push([r.url(), r.fromServiceWorker()]));
    await openApp(page);
    expect(await page.evaluate(() => navigator.serviceWorker.controller)).toBeNull();
    expect(fromWorker.filter(([, w]) => w)).toEqual([]);

    fromWorker.length = 0;
    await underWorker(page);
    await goTo(page, 'products');
    const served = Object.fromEntries(fromWorker.map(([u, w]) => [u.slice(BASE.length), w]));
    for (const path of ['', 'styles.css', 'config.js', 'app.js', 'assets/icon.svg', 'assets/rice.svg']) {
      expect(served[path], path).toBe(true);
    }
  });

  test('holds exactly the twenty-one listed paths, index.html as reached through the redirect', async ({ page }) => {
    await openApp(page);
    await page.evaluate(() => navigator.serviceWorker.ready);
    const entries = await page.evaluate(async (name) => {
      const cache = await caches.open(name);
      const keys = await cache.keys();
      return Promise.all(keys.map(async (k) => {
        const r = await cache.match(k);
        return { url: k.url, status: r.status, redirected: r.redirected, type: r.headers.get('content-type'), body: await r.text() };
      }));
    }, CACHE);
    expect(entries.map((e) => e.url)).toEqual(CACHED.map((p) => BASE + p));
    expect(entries.every((e) => e.status === 200)).toBe(true);
    const root = entries[0];
    const index = entries[1];
    expect(root.redirected).toBe(false);
    expect(index.redirected).toBe(true);
    expect(index.body).toBe(root.body);
    expect(index.type).toBe('text/html; charset=utf-8');
    expect(entries.find((e) => e.url.endsWith('app.js')).type).toBe('text/javascript; charset=utf-8');
  });

  test('with the server stopped, the application, its pictures and the stored data still show', async ({ page }) => {
    await openApp(page);
    await underWorker(page);
    await goTo(page, 'sales');
    await addRecord(page, { customer: 'Offline Karim', product: 'চাল', qty: 2, total: 150, paid: 100 });
    await expect(page.locator('#main')).toContainText('Offline Karim');

    await stopLauncher();
    try {
      await expect.poll(() => page.evaluate(() => fetch('/no-such-path').then(() => 'up', () => 'down'))).toBe('down');
      await page.reload();
      await expect(page.locator('#nav .navbtn')).toHaveCount(13);
      await expect.poll(() => picturesDrawn(page)).toBe(true);
      await goTo(page, 'sales');
      await expect(page.locator('#main tbody tr').first()).toContainText('Offline Karim');
      await goTo(page, 'products');
      await expect.poll(() => picturesDrawn(page)).toBe(true);
      expect((await readDB(page)).sales.at(-1).customer).toBe('Offline Karim');
    } finally {
      await startLauncher();
    }
  });

  test('with the worker in control, /index.html still shows the application', async ({ page }) => {
    await openApp(page);
    await underWorker(page);
    const response = await page.goto('index.html');
    expect(response.fromServiceWorker()).toBe(true);
    await expect(page.locator('#nav .navbtn')).toHaveCount(13);
    await expect(page.locator('#main h2')).toHaveText('ড্যাশবোর্ড');
  });

  test('a listed file missing on the server makes the install fail, and the application still works', async ({ context, page }) => {
    await context.route('**/config.js', (route) => route.fulfill({ status: 404, body: '404 page not found\n' }));
    await openApp(page);
    // Registering the same script again joins the page's own registration job, or starts it
    // afresh if that one has already failed; either way its install is watched to the end.
    const outcome = await page.evaluate(() => navigator.serviceWorker.register('sw.js').then((reg) => new Promise((resolve) => {
      const worker = reg.installing || reg.waiting || reg.active;
      const settle = () => {
        if (worker.state === 'redundant' || worker.state === 'activated') resolve(worker.state);
      };
      worker.addEventListener('statechange', settle);
      settle();
    }), () => 'rejected'));
    expect(outcome).toBe('redundant');
    expect(await page.evaluate(async (name) => (await (await caches.open(name)).keys()).length, CACHE)).toBe(0);

    await page.reload();
    await expect(page.locator('#nav .navbtn')).toHaveCount(13);
    expect(await page.evaluate(() => navigator.serviceWorker.controller)).toBeNull();
    await goTo(page, 'customers');
    await expect(page.locator('#main tbody tr')).toHaveCount(3);
  });
});

test.describe('install manifest', () => {
  test('is read by the browser with its name, start address, display and icon, and raises no errors', async ({ page }) => {
    await openApp(page);
    const cdp = await page.context().newCDPSession(page);
    const manifest = await cdp.send('Page.getAppManifest');
    expect(manifest.url).toBe(`${BASE}manifest.json`);
    expect(manifest.errors).toEqual([]);
    const parsed = JSON.parse(manifest.data);
    expect(parsed).toEqual({
      name: 'Vantri Grocery Management',
      short_name: 'VantriGrocery',
      start_url: './',
      display: 'standalone',
      background_color: '#07110b',
      theme_color: '#16a34a',
      icons: [{ src: 'assets/icon.svg', sizes: '512x512', type: 'image/svg+xml' }],
    });
    if (manifest.manifest) {
      expect(manifest.manifest.name).toBe('Vantri Grocery Management');
      expect(manifest.manifest.startUrl).toBe(BASE);
      expect(manifest.manifest.display).toMatch(/^k?standalone$/i);
      expect(manifest.manifest.icons[0].url).toBe(`${BASE}assets/icon.svg`);
    }
  });

  test('the configuration script sets the one global record with its three keys', async ({ page }) => {
    await openApp(page);
    expect(await page.evaluate(() => Object.entries(window.VANTRI_CONFIG))).toEqual([
      ['appName', 'Vantri Grocery Management'],
      ['siteUrl', 'https://vantrigrocery.example.com/'],
      ['desktopDownload', 'downloads/VANTRI-GROCERY-MANAGEMENT-Setup.exe'],
    ]);
  });

  test('is written with two-space indentation and served as JSON', async ({ request }) => {
    const response = await request.get('manifest.json');
    expect(response.headers()['content-type']).toBe('application/json');
    const text = await response.text();
    expect(text).toBe(`${JSON.stringify(JSON.parse(text), null, 2)}\n`);
  });
});
