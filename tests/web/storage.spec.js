// Keeping the shop's records: how full storage is, backup reminders, the browser asked to keep the
// data, pictures stored small.
const fs = require('fs');
const path = require('path');
const { test, expect } = require('@playwright/test');
const { openApp, readDB, readStorage, fixClock, product, goTo, answerDialogs, addRecord } = require('./helpers');

const QUOTA = 5242880;
const NOON = '2026-06-01T10:00:00Z';

/** Adds an entry 'filler' so that the origin's entries take `share` of the room, then redraws. */
async function fillTo(page, share) {
  await page.evaluate(([share, quota]) => {
    let used = 0;
    for (const k of Object.keys(localStorage)) if (k !== 'filler') used += k.length + localStorage.getItem(k).length;
    const target = Math.min(quota, Math.ceil(share * quota));
    localStorage.setItem('filler', 'x'.repeat(target - used - 'filler'.length));
  }, [share, QUOTA]);
  await page.reload();
}

test.describe('storage room', () => {
  const picture = `data:image/png;base64,${'A'.repeat(20000)}`;
  const levels = [
    [0.79, '79%', false],
    [0.80, '80%', true],
    [1, '100%', true],
  ];
  for (const [share, shown, warned] of levels) {
    test(`at ${shown} the backup page shows it${warned ? ' and the dashboard warns' : ', the dashboard stays quiet'}`, async ({ page }) => {
      await openApp(page, { lang: 'en', db: { products: [product({ id: 'A', image: picture })] } });
      await fillTo(page, share);
      await expect(page.locator('#main [data-warn="storage"]')).toHaveCount(warned ? 1 : 0);
      if (warned) {
        await expect(page.locator('#main [data-warn="storage"]')).toContainText(`${shown} full`);
        await expect(page.locator('#main [data-warn="storage"]')).toContainText('Download a backup');
      }
      await goTo(page, 'backup');
      const used = await page.evaluate(() => Object.keys(localStorage).reduce((n, k) => n + k.length + localStorage.getItem(k).length, 0));
      await expect(page.locator('#main .storage')).toContainText(
        `Storage used: ${used.toLocaleString('en-US')} of 5,242,880 characters (${shown})`);
      await expect(page.locator('#main .storage')).toContainText(`Pictures: ${picture.length.toLocaleString('en-US')} characters`);
      expect(await page.locator('#main meter').evaluate((m) => m.value)).toBeCloseTo(Math.min(1, used / QUOTA), 3);
    });
  }

  test('the amounts are in Bengali digits in Bengali, and the language and theme entries count', async ({ page }) => {
    await openApp(page, { lang: 'bn', theme: 'light', db: { products: [] } });
    await goTo(page, 'backup');
    const used = await page.evaluate(() => Object.keys(localStorage).reduce((n, k) => n + k.length + localStorage.getItem(k).length, 0));
    const bn = await page.evaluate((n) => new Intl.NumberFormat('bn-BD').format(n), used);
    await expect(page.locator('#main .storage')).toContainText(`স্টোরেজ ব্যবহার: ${bn} /`);
  });

  test('the warning goes once the data is below 80 % again', async ({ page }) => {
    await openApp(page, { lang: 'en', db: { products: [] } });
    await fillTo(page, 0.85);
    await expect(page.locator('#main [data-warn="storage"]')).toHaveCount(1);
    await page.evaluate(() => localStorage.setItem('filler', 'x'.repeat(1000)));
    await page.reload();
    await expect(page.locator('#main [data-warn="storage"]')).toHaveCount(0);
  });
});

test.describe('backup reminders', () => {
  test('none before any change; after one, a reminder with the button, gone once a backup is downloaded', async ({ page }) => {
    await fixClock(page, NOON);
    await openApp(page, { lang: 'en', db: { sales: [] } });
    await expect(page.locator('#main [data-warn="backup"]')).toHaveCount(0);
    await expect(page.locator('#main .lastbackup')).toHaveText('Last backup: never');

    await goTo(page, 'sales');
    await addRecord(page, { customer: 'c', product: 'p', qty: 1, total: 5, paid: 5 });
    await goTo(page, 'dashboard');
    const reminder = page.locator('#main [data-warn="backup"]');
    await expect(reminder).toContainText('Last backup: never');
    const [file] = await Promise.all([page.waitForEvent('download'), reminder.getByRole('button', { name: 'Download Backup' }).click()]);
    expect(JSON.parse(fs.readFileSync(await file.path(), 'utf8')).sales).toHaveLength(1);
    await expect(reminder).toHaveCount(0);
    await expect(page.locator('#main .lastbackup')).toHaveText('Last backup: 2026-06-01');
    // The date lives beside the record, never in it.
    expect(Object.keys(await readDB(page))).not.toContain('vantri_grocery_last_backup');
    expect((await readStorage(page)).vantri_grocery_last_backup).toBe('2026-06-01T10:00:00.000Z');
  });

  test('a week-old backup reminds only when records changed since; a restore is no backup', async ({ page }) => {
    const day = 86400000;
    const at = (days) => new Date(Date.parse(NOON) + days * day).toISOString();
    const cases = [
      ['backup 8 days ago, changed after it', at(-8), at(-1), true],
      ['backup 8 days ago, nothing changed since', at(-8), at(-9), false],
      ['backup 6 days ago, changed after it', at(-6), at(-1), false],
      ['no backup, never changed', null, null, false],
    ];
    await fixClock(page, NOON);
    for (const [what, backup, changed, reminded] of cases) {
      await test.step(what, async () => {
        const extra = {};
        if (backup) extra.vantri_grocery_last_backup = backup;
        if (changed) extra.vantri_grocery_last_change = changed;
        await openApp(page, { lang: 'en', db: { sales: [] }, extra });
        await expect(page.locator('#main [data-warn="backup"]')).toHaveCount(reminded ? 1 : 0);
      });
    }
    await openApp(page, { lang: 'en', db: { sales: [] } });
    const dialogs = answerDialogs(page);
    await goTo(page, 'backup');
    const file = { sales: [], products: [], purchases: [], customers: [], suppliers: [], expenses: [] };
    await page.locator('#restoreFile').setInputFiles({ name: 'b.json', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(file)) });
    await expect.poll(() => dialogs.messages).toEqual(['Backup restored']);
    await goTo(page, 'dashboard');
    await expect(page.locator('#main [data-warn="backup"]')).toHaveCount(1);
    expect((await readStorage(page)).vantri_grocery_last_backup).toBeUndefined();
  });
});

test.describe('asking the browser to keep the data', () => {
  // Counts the calls and, when `hold` is set, never answers `persisted()`.
  async function watchPersist(page, { hold = false, granted = false } = {}) {
    await page.addInitScript(([hold, granted]) => {
      window.__persistCalls = { persisted: 0, persist: 0 };
      const s = navigator.storage;
      s.persisted = () => { window.__persistCalls.persisted++; return hold ? new Promise(() => {}) : Promise.resolve(granted); };
      s.persist = () => { window.__persistCalls.persist++; return Promise.resolve(granted); };
    }, [hold, granted]);
  }

  test('asks once per start, after the first draw, and shows a refusal on the backup page', async ({ page }) => {
    await watchPersist(page, { granted: false });
    await openApp(page, { lang: 'en' });
    await expect.poll(() => page.evaluate(() => window.__persistCalls)).toEqual({ persisted: 1, persist: 1 });
    await goTo(page, 'backup');
    await expect(page.locator('#main [data-persist]')).toHaveAttribute('data-persist', 'denied');
    await expect(page.locator('#main [data-persist]')).toContainText('install the application from the browser\'s menu');
    await goTo(page, 'dashboard');
    expect(await page.evaluate(() => window.__persistCalls)).toEqual({ persisted: 1, persist: 1 });
  });

  test('the first draw does not wait for the answer', async ({ page }) => {
    await watchPersist(page, { hold: true });
    await openApp(page, { lang: 'en' });
    await expect(page.locator('#main h2')).toHaveText('Dashboard');
    await goTo(page, 'backup');
    await expect(page.locator('#main [data-persist]')).toHaveAttribute('data-persist', 'unknown');
  });

  // Granting the permission through the browser's protocol (Browser.setPermission with
  // persistent-storage, or grantPermissions with durableStorage) leaves persist() false in this
  // Chromium, so the browser's answer is stood in for here.
  test('a browser that grants protection shows it as kept, without being asked again', async ({ page }) => {
    await watchPersist(page, { granted: true });
    await openApp(page, { lang: 'en' });
    await expect.poll(() => page.evaluate(() => window.__persistCalls)).toEqual({ persisted: 1, persist: 0 });
    await goTo(page, 'backup');
    await expect(page.locator('#main [data-persist]')).toHaveAttribute('data-persist', 'granted');
    await expect(page.locator('#main [data-persist]')).toHaveText('This browser will not clear the shop\'s data on its own.');
  });

  test('a browser without the storage interface loses nothing and says protection is unknown', async ({ page }) => {
    await page.addInitScript(() => Object.defineProperty(Navigator.prototype, 'storage', { get: () => undefined }));
    await openApp(page, { lang: 'en', db: { sales: [] } });
    await goTo(page, 'sales');
    await addRecord(page, { customer: 'c', product: 'p', qty: 1, total: 5, paid: 5 });
    await expect(page.locator('#main tbody tr')).toHaveCount(1);
    await goTo(page, 'backup');
    await expect(page.locator('#main [data-persist]')).toContainText('unknown');
  });
});

test.describe('pictures stored small', () => {
  /** A picture file made in the page: `kind` 'photo' (noisy, opaque JPEG) or 'alpha' (PNG with holes). */
  async function makePicture(page, kind, width, height) {
    const base64 = await page.evaluate(async ([kind, w, h]) => {
      const c = document.createElement('canvas');
      c.width = w;
      c.height = h;
      const g = c.getContext('2d');
      const img = g.createImageData(w, h);
      let seed = 7;
      for (let i = 0; i < img.data.length; i += 4) {
        seed = (seed * 1103515245 + 12345) & 0x7fffffff;
        const x = (i / 4) % w;
        img.data[i] = (x * 255) / w;
        img.data[i + 1] = seed & 255;
        img.data[i + 2] = 128;
        img.data[i + 3] = kind === 'alpha' && x < w / 2 ? 0 : 255;
      }
      g.putImageData(img, 0, 0);
      const blob = await new Promise((r) => c.toBlob(r, kind === 'alpha' ? 'image/png' : 'image/jpeg', 0.95));
      const bytes = new Uint8Array(await blob.arrayBuffer());
      let s = '';
      for (let i = 0; i < bytes.length; i++) s += String.fromCharCode(bytes[i]);
      return btoa(s);
    }, [kind, width, height]);
    return Buffer.from(base64, 'base64');
  }

  async function choose(page, name, mimeType, buffer) {
    await goTo(page, 'products');
    await page.locator('#main .editp[data-id="A"]').click();
    await page.locator('#pimg').setInputFiles({ name, mimeType, buffer });
  }

  test('a 4000 × 3000 photo is stored under 60 KB and shows as before', async ({ page }) => {
    test.setTimeout(120000);
    await openApp(page, { db: { products: [product({ id: 'A' })] } });
    const photo = await makePicture(page, 'photo', 4000, 3000);
    expect(photo.length).toBeGreaterThan(1000000);
    await choose(page, 'photo.jpg', 'image/jpeg', photo);
    await expect(page.locator('#imgprev')).toHaveAttribute('src', /^data:image\/jpeg;base64,/, { timeout: 60000 });
    await page.locator('#productForm button[type=submit]').click();
    await expect(page.locator('#modalRoot')).toBeEmpty();
    const image = (await readDB(page)).products[0].image;
    expect(image.length).toBeLessThan(60 * 1024);
    const size = await page.evaluate(async (src) => {
      const i = new Image();
      i.src = src;
      await i.decode();
      return [i.naturalWidth, i.naturalHeight];
    }, image);
    expect(size[0] / size[1]).toBeCloseTo(4 / 3, 1);
    expect(size[1]).toBeGreaterThanOrEqual(320);
    await goTo(page, 'dashboard');
    const card = page.locator('#main .product-card img');
    await expect(card).toHaveAttribute('src', image);
    expect(await card.evaluate((i) => i.complete && i.naturalWidth > 0)).toBe(true);
  });

  test('transparency is kept, and a small file is kept as it is', async ({ page }) => {
    await openApp(page, { db: { products: [product({ id: 'A' })] } });
    const big = await makePicture(page, 'alpha', 1200, 1200);
    await choose(page, 'cut-out.png', 'image/png', big);
    await expect(page.locator('#imgprev')).toHaveAttribute('src', /^data:image\/png;base64,/, { timeout: 30000 });
    const alpha = await page.locator('#imgprev').evaluate(async (img) => {
      await img.decode();
      const c = document.createElement('canvas');
      c.width = img.naturalWidth;
      c.height = img.naturalHeight;
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      return [g.getImageData(1, 1, 1, 1).data[3], g.getImageData(c.width - 2, 1, 1, 1).data[3], c.width];
    });
    expect(alpha).toEqual([0, 255, 400]);

    const tiny = fs.readFileSync(path.join(__dirname, 'fixtures', 'tiny.png'));
    await page.locator('#pimg').setInputFiles({ name: 'tiny.png', mimeType: 'image/png', buffer: tiny });
    await expect(page.locator('#imgprev')).toHaveAttribute('src', `data:image/png;base64,${tiny.toString('base64')}`);
  });

  test('a text file named .png is refused and nothing is stored', async ({ page }) => {
    await openApp(page, { db: { products: [product({ id: 'A', image: 'assets/rice.svg' })] } });
    const dialogs = answerDialogs(page);
    await choose(page, 'notes.png', 'image/png', Buffer.from('these are not pixels'));
    await expect.poll(() => dialogs.messages).toEqual(['This file is not a picture that can be shown. Nothing was stored.']);
    await expect(page.locator('#imgprev')).toHaveAttribute('src', 'assets/rice.svg');
    await page.locator('#productForm button[type=submit]').click();
    await expect(page.locator('#modalRoot')).toBeEmpty();
    expect((await readDB(page)).products[0].image).toBe('assets/rice.svg');
  });
});

test.describe('storage full on every save path', () => {
  const shop = () => ({
    products: [product({ id: 'A', nameEn: 'Rice' }), product({ id: 'B', nameEn: 'Dal' })],
    sales: [], purchases: [], customers: [], suppliers: [], expenses: [],
    settings: { shop: 'S', phone: '', address: '' },
  });

  /** Fills the origin's room to the last unit, so that the record cannot grow by one character. */
  async function fillExactly(page) {
    await page.evaluate((quota) => {
      localStorage.removeItem('filler');
      let used = 'filler'.length;
      for (const k of Object.keys(localStorage)) used += k.length + localStorage.getItem(k).length;
      for (let n = quota - used; n > 0; n--) {
        try {
          localStorage.setItem('filler', 'x'.repeat(n));
          return;
        } catch (e) { /* one less */ }
      }
    }, QUOTA);
  }

  const form = (values) => async (page) => {
    await page.locator('#main [data-addsimple]').click();
    for (const [k, v] of Object.entries(values)) await page.locator(`#f_${k}`).fill(String(v));
    await page.locator('#simpleForm button.primary').click();
  };
  // Each operation, and the record it saves when there is room; one that makes the record smaller
  // always has room.
  const OPERATIONS = [
    ['product save', 'products', async (page) => {
      await page.locator('#main .editp[data-id="A"]').click();
      await page.locator('#pen').fill('Brown Rice');
      await page.locator('#productForm button[type=submit]').click();
    }, (d) => { d.products[0].nameEn = 'Brown Rice'; }],
    ['product delete', 'products', (page) => page.locator('#main .delp[data-id="B"]').click(), (d) => { d.products.pop(); }],
    ['sale', 'sales', form({ customer: 'c', product: 'p', qty: 1, total: 5, paid: 5 }), null],
    ['purchase', 'purchase', form({ supplier: 's', product: 'p', qty: 1, total: 5 }), null],
    ['customer', 'customers', form({ name: 'n', phone: '1', area: 'a', due: 5 }), null],
    ['supplier', 'suppliers', form({ name: 'n', phone: '1', due: 5 }), null],
    ['expense', 'expenses', form({ category: 'c', note: 'n', amount: 5 }), null],
    ['settings', 'settings', async (page) => {
      await page.locator('#setShop').fill('New name');
      await page.locator('#saveSettings').click();
    }, (d) => { d.settings.shop = 'New name'; }],
    ['restore of a larger file', 'backup', (page) => page.locator('#restoreFile').setInputFiles({
      name: 'b.json', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify({ ...shop(), sales: [{ id: 'X' }] })),
    }), (d) => { d.sales.push({ id: 'X' }); }],
    ['restore of a smaller file', 'backup', (page) => page.locator('#restoreFile').setInputFiles({
      name: 'b.json', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify({ ...shop(), products: [] })),
    }), (d) => { d.products = []; }],
  ];
  for (const [what, key, operate, change] of OPERATIONS) {
    test(`${what}: completes, or is refused with the message and everything as before`, async ({ page }) => {
      await openApp(page, { lang: 'en', db: shop() });
      const dialogs = answerDialogs(page);
      await goTo(page, key);
      await fillExactly(page);
      const before = await readStorage(page);
      const tables = () => page.locator('#main').evaluate((m) => Array.from(m.querySelectorAll('tbody'), (b) => b.innerHTML));
      const drawn = await tables();
      await operate(page);
      const expected = shop();
      const grows = what === 'product save' || what === 'settings' || what === 'restore of a larger file' || !change;
      if (grows) {
        await expect.poll(() => dialogs.messages.filter((m) => /not saved/i.test(m))).toHaveLength(1);
        expect(await readStorage(page)).toEqual(before);
        expect(await tables()).toEqual(drawn);
      } else {
        await expect.poll(async () => (await readDB(page)).products.length).toBeLessThan(2);
        expect(dialogs.messages.filter((m) => /not saved/i.test(m))).toHaveLength(0);
        change(expected);
      }
      expect(dialogs.messages).not.toContain('Invalid backup file');
      // After a reload, what was reported saved is there, and nothing else.
      await page.evaluate(() => localStorage.removeItem('filler'));
      await page.reload();
      expect(await readDB(page)).toEqual(expected);
    });
  }
});

test.describe('large files', () => {
  test('a heavy shop with pictures, backed up and restored into a fresh profile, comes back member for member', async ({ page, browser, baseURL }) => {
    test.setTimeout(240000);
    const { heavyShop } = require('../../bench/heavy-shop.js');
    const tiny = fs.readFileSync(path.join(__dirname, 'fixtures', 'tiny.png')).toString('base64');
    const shop = heavyShop({ scale: 0.5 });
    shop.products.slice(0, 40).forEach((p, i) => { p.image = `data:image/png;base64,${tiny}${'A'.repeat(i * 100)}`; });
    await openApp(page, { db: shop });
    await goTo(page, 'backup');
    const [file] = await Promise.all([page.waitForEvent('download'), page.locator('#backupBtn').click()]);
    const text = fs.readFileSync(await file.path(), 'utf8');

    const fresh = await browser.newContext({ baseURL });
    const other = await fresh.newPage();
    await other.goto('./');
    const dialogs = answerDialogs(other);
    await goTo(other, 'backup');
    await other.locator('#restoreFile').setInputFiles({ name: file.suggestedFilename(), mimeType: 'application/json', buffer: Buffer.from(text, 'utf8') });
    await expect.poll(() => dialogs.messages, { timeout: 60000 }).toEqual(['Backup restored']);
    expect(await readDB(other)).toEqual(shop);
    await fresh.close();
  });

  test('a 20 MB backup is refused whole, with storage as it was', async ({ page }) => {
    test.setTimeout(120000);
    await openApp(page, { lang: 'en', db: { products: [product({ id: 'A' })] } });
    const before = await readStorage(page);
    const dialogs = answerDialogs(page);
    await goTo(page, 'backup');
    const huge = { products: [product({ id: 'H', note: 'x'.repeat(20 * 1024 * 1024) })], sales: [], purchases: [], customers: [], suppliers: [], expenses: [] };
    await page.locator('#restoreFile').setInputFiles({ name: 'huge.json', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(huge)) });
    await expect.poll(() => dialogs.messages, { timeout: 60000 }).toHaveLength(1);
    expect(dialogs.messages[0]).toMatch(/not saved/i);
    expect(await readStorage(page)).toEqual(before);
    await goTo(page, 'products');
    await expect(page.locator('#productTable tbody tr')).toHaveCount(1);
  });
});
