// Keeping the shop's records: how full storage is, backup reminders, the browser asked to keep the
// data, pictures stored small.
const fs = require('fs');
const path = require('path');
const { test, expect } = require('@playwright/test');
const { openApp, readDB, readStorage, fixClock, product, goTo, answerDialogs, addRecord, saveButton } = require('./helpers');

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

test.describe('how long the room lasts', () => {
  const DAY = 86400000;
  const dayBefore = (n) => new Date(Date.parse('2026-06-01') - n * DAY).toISOString().slice(0, 10);
  /** `perDay` sales on each of the `days` days up to 2026-06-01, and `old` more a year before. */
  function sales(days, perDay, old = 0) {
    const out = [];
    for (let d = 0; d < days; d++) {
      for (let i = 0; i < perDay; i++) out.push({ id: `S${d}-${i}`, date: dayBefore(d), customer: 'c', product: 'p', qty: 1, total: 10, paid: 10 });
    }
    for (let i = 0; i < old; i++) out.push({ id: `O${i}`, date: '2025-06-01', customer: 'c', product: 'p', qty: 1, total: 10, paid: 10 });
    return out;
  }

  // Why there is no estimate yet, by the reason.
  const TOO_FEW = {
    records: 'Too few dated records in the last 30 days to tell how long the room left lasts.',
    week: 'The dated records cover only 5 days of trading so far; after a week of trading the page tells how long the room left lasts.',
  };
  // days of trading, sales a day, old sales, filled share: the span expected, or why none is told.
  const cases = [
    [30, 20, 0, 0, 'years'],
    [30, 20, 5000, 0.9, 'months'],
    [30, 200, 0, 0.97, 'days'],
    [10, 3, 0, 0, 'years'], // under 30 days of trading: the pace of the days traded
    [30, 0, 3000, 0, 'records'], // nothing in the last 30 days
    [5, 20, 0, 0, 'week'], // under a week of trading, with enough records
    [9, 1, 0, 0, 'records'], // fewer than ten records
  ];
  for (const [days, perDay, old, share, unit] of cases) {
    test(`${days} days of ${perDay} sales${old ? ` after ${old} older ones` : ''}${share ? ` at ${share * 100} %` : ''}: ${unit}`, async ({ page }) => {
      await fixClock(page, NOON);
      const list = sales(days, perDay, old);
      await openApp(page, { lang: 'en', db: { sales: list, purchases: [], expenses: [] } });
      if (share) await fillTo(page, share);
      await goTo(page, 'backup');
      const line = page.locator('#main [data-forecast]');
      if (TOO_FEW[unit]) {
        await expect(line).toHaveText(TOO_FEW[unit]);
        return;
      }
      const used = await page.evaluate(() => Object.keys(localStorage).reduce((n, k) => n + k.length + localStorage.getItem(k).length, 0));
      const recent = list.filter((s) => s.date >= dayBefore(29));
      const pace = recent.reduce((n, s) => n + JSON.stringify(s).length + 1, 0) / Math.min(30, days);
      const left = Math.floor((5242880 - used) / pace);
      const count = { days: left, months: Math.floor(left / 30.4), years: Math.floor(left / 365) }[unit];
      expect(count).toBeGreaterThan(0);
      await expect(line).toHaveText(`At the shop's pace over the last 30 days (about ${Math.round(pace).toLocaleString('en-US')} characters a day), ` +
        `the room left lasts about ${count.toLocaleString('en-US')} ${unit}.`);
    });
  }

  test('the dashboard\'s warning names the remedies, in both languages', async ({ page }) => {
    await openApp(page, { lang: 'en', db: { products: [] } });
    await fillTo(page, 0.85);
    const warn = page.locator('#main [data-warn="storage"]');
    await expect(warn).toContainText('Download a backup now');
    await expect(warn).toContainText('shrink stored pictures and archive old records to a file');
    await expect(warn).toContainText('remove pictures that are not needed in the product editor');
    await page.getByRole('button', { name: 'বাংলা' }).click();
    await expect(warn).toContainText('সংরক্ষিত ছবি ছোট করুন');
    await expect(warn).toContainText('আর্কাইভ');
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

// Where IndexedDB cannot keep the journal, a save works as it did without it, and the backup page
// says what a power cut or a crash may cost.
test.describe('without the journal', () => {
  const WAYS = [
    ['a browser without IndexedDB', () => Object.defineProperty(window, 'indexedDB', { get: () => undefined })],
    ['a disk that refuses the journal\'s writes', () => {
      const open = IDBDatabase.prototype.transaction;
      IDBDatabase.prototype.transaction = function (names, mode, options) {
        if (options && options.durability === 'strict') throw new DOMException('the disk is full', 'QuotaExceededError');
        return open.call(this, names, mode, options);
      };
    }],
  ];
  for (const [way, stub] of WAYS) {
    test(`${way}: sales are saved, and the backup page says the last minutes may be lost`, async ({ page }) => {
      await page.addInitScript(stub);
      const dialogs = answerDialogs(page);
      await openApp(page, { lang: 'en', db: { sales: [] } });
      await goTo(page, 'sales');
      for (const customer of ['c1', 'c2']) {
        await addRecord(page, { customer, product: 'p', qty: 1, total: 5, paid: 5 });
        await expect(page.locator('#modalRoot')).toBeEmpty();
      }
      expect((await readDB(page)).sales.map((x) => x.customer)).toEqual(['c1', 'c2']);
      expect(dialogs.messages).toEqual([]);
      await goTo(page, 'backup');
      await expect(page.locator('#main [data-journal]')).toHaveText(
        'This browser cannot keep a second copy of each change on disk: after a power cut or a crash, the last minutes of changes may be lost. Download backups regularly.');
      await page.locator('[data-lang="bn"]').click();
      await expect(page.locator('#main [data-journal]')).toContainText('শেষ কয়েক মিনিটের পরিবর্তন হারাতে পারে');
      await goTo(page, 'dashboard');
      await expect(page.locator('#main')).toContainText('একটি ব্যাকআপ ডাউনলোড করে নিরাপদ জায়গায় রাখুন');
    });
  }

  test('with the journal at work, the backup page says nothing of it', async ({ page }) => {
    await openApp(page, { lang: 'en', db: { sales: [] } });
    await goTo(page, 'sales');
    await addRecord(page, { customer: 'c', product: 'p', qty: 1, total: 5, paid: 5 });
    await expect(page.locator('#modalRoot')).toBeEmpty();
    await goTo(page, 'backup');
    await expect(page.locator('#main [data-persist]')).toBeVisible();
    await expect(page.locator('#main [data-journal]')).toHaveCount(0);
  });
});

test.describe('pictures stored small', () => {
  /**
   * A picture file made in the page: `kind` 'photo' (noisy, opaque JPEG), 'alpha' (PNG with its
   * left half transparent) or 'noise' (opaque PNG of random pixels, too busy for the budget at full size).
   */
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
        img.data[i] = kind === 'noise' ? (seed >> 8) & 255 : (x * 255) / w;
        img.data[i + 1] = seed & 255;
        img.data[i + 2] = kind === 'noise' ? (seed >> 16) & 255 : 128;
        img.data[i + 3] = kind === 'alpha' && x < w / 2 ? 0 : 255;
      }
      g.putImageData(img, 0, 0);
      const blob = await new Promise((r) => c.toBlob(r, kind === 'photo' ? 'image/jpeg' : 'image/png', 0.95));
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

  /** Width, height and the alpha of the top-left and top-right pixels of a data URL's picture. */
  async function pictureFacts(page, src) {
    return page.evaluate(async (src) => {
      const i = new Image();
      i.src = src;
      await i.decode();
      const c = document.createElement('canvas');
      c.width = i.naturalWidth;
      c.height = i.naturalHeight;
      const g = c.getContext('2d');
      g.drawImage(i, 0, 0);
      return { w: c.width, h: c.height, left: g.getImageData(1, 1, 1, 1).data[3], right: g.getImageData(c.width - 2, 1, 1, 1).data[3] };
    }, src);
  }

  // A picture of each kind, with and without a WebP encoder in the canvas: the stored text is
  // within 20,000 characters, decodes, keeps the aspect, covers 345 × 276 (the largest product card) when the budget allows
  // it, and keeps its transparency.
  const cases = [
    // kind, size, file type, webp, stored type, covers 345 × 276
    ['photo', [4000, 3000], 'image/jpeg', true, 'webp', true],
    ['alpha', [1200, 1200], 'image/png', true, 'webp', true],
    ['photo', [4000, 3000], 'image/jpeg', false, 'jpeg', true],
    ['alpha', [1200, 1200], 'image/png', false, 'png', false],
    ['noise', [345, 276], 'image/png', true, 'webp', false],
  ];
  for (const [kind, [w, h], type, webp, stored, covers] of cases) {
    test(`a ${w} × ${h} ${kind} picture${webp ? '' : ' without a WebP encoder'} is stored as ${stored} within the budget`, async ({ page }) => {
      test.setTimeout(120000);
      if (!webp) {
        // As in a browser whose canvas cannot encode WebP: it answers with PNG.
        await page.addInitScript(() => {
          const toDataURL = HTMLCanvasElement.prototype.toDataURL;
          HTMLCanvasElement.prototype.toDataURL = function (t, q) {
            return toDataURL.call(this, t === 'image/webp' ? 'image/png' : t, q);
          };
        });
      }
      await openApp(page, { db: { products: [product({ id: 'A' })] } });
      const file = await makePicture(page, kind, w, h);
      await choose(page, `picture.${type.slice(6)}`, type, file);
      await expect(page.locator('#imgprev')).toHaveAttribute('src', new RegExp(`^data:image/${stored};base64,`), { timeout: 60000 });
      await saveButton(page).click();
      await expect(page.locator('#modalRoot')).toBeEmpty();
      const image = (await readDB(page)).products[0].image;
      expect(image.length).toBeLessThanOrEqual(20000);
      const facts = await pictureFacts(page, image);
      expect(facts.w / facts.h).toBeCloseTo(w / h, 1);
      if (covers) expect(facts.w >= 345 && facts.h >= 276 && (facts.w <= 369 || facts.h <= 277)).toBe(true);
      else expect(facts.w).toBeLessThan(345);
      expect([facts.left, facts.right]).toEqual(kind === 'alpha' ? [0, 255] : [255, 255]);
      await goTo(page, 'dashboard');
      const card = page.locator('#main .product-card img');
      await expect(card).toHaveAttribute('src', image);
      await expect.poll(() => card.evaluate((i) => i.complete && i.naturalWidth > 0)).toBe(true);
    });
  }

  test('a stored photo is at least as large as the product card draws it, at every window width', async ({ page }) => {
    test.setTimeout(120000);
    await openApp(page, { db: { products: [product({ id: 'A' })] } });
    await choose(page, 'picture.jpeg', 'image/jpeg', await makePicture(page, 'photo', 4000, 3000));
    await expect(page.locator('#imgprev')).toHaveAttribute('src', /^data:image\/webp;base64,/, { timeout: 60000 });
    await saveButton(page).click();
    await expect(page.locator('#modalRoot')).toBeEmpty();
    await goTo(page, 'dashboard');
    const card = page.locator('#main .product-card img').first();
    for (const width of [600, 780, 800, 1024, 1366, 1920, 2560]) {
      await page.setViewportSize({ width, height: 900 });
      const [drawnW, drawnH, w, h] = await card.evaluate((i) => {
        const r = i.getBoundingClientRect();
        return [r.width, r.height, i.naturalWidth, i.naturalHeight];
      });
      expect(w >= Math.floor(drawnW) && h >= Math.floor(drawnH), `${width} wide: ${w} × ${h} stored, ${drawnW} × ${drawnH} drawn`).toBe(true);
    }
  });

  test('a small file is kept as it is', async ({ page }) => {
    await openApp(page, { db: { products: [product({ id: 'A' })] } });
    const tiny = fs.readFileSync(path.join(__dirname, 'fixtures', 'tiny.png'));
    await choose(page, 'tiny.png', 'image/png', tiny);
    await expect(page.locator('#imgprev')).toHaveAttribute('src', `data:image/png;base64,${tiny.toString('base64')}`);
  });

  test('a text file named .png is refused and nothing is stored', async ({ page }) => {
    await openApp(page, { db: { products: [product({ id: 'A', image: 'assets/rice.svg' })] } });
    const dialogs = answerDialogs(page);
    await choose(page, 'notes.png', 'image/png', Buffer.from('these are not pixels'));
    await expect.poll(() => dialogs.messages).toEqual(['This file is not a picture that can be shown. Nothing was stored.']);
    await expect(page.locator('#imgprev')).toHaveAttribute('src', 'assets/rice.svg');
    await saveButton(page).click();
    await expect(page.locator('#modalRoot')).toBeEmpty();
    expect((await readDB(page)).products[0].image).toBe('assets/rice.svg');
  });

  test.describe('shrinking the stored pictures', () => {
    const BROKEN = `data:image/png;base64,${'A'.repeat(30000)}`;

    /** A shop whose pictures were stored by the old rule: two large ones (one on two products), one that does not decode, one small. */
    async function oldShop(page) {
      await openApp(page, { lang: 'en', db: { products: [] } });
      const alpha = `data:image/png;base64,${(await makePicture(page, 'alpha', 400, 320)).toString('base64')}`;
      const photo = `data:image/jpeg;base64,${(await makePicture(page, 'photo', 400, 320)).toString('base64')}`;
      expect(Math.min(alpha.length, photo.length)).toBeGreaterThan(40000);
      const db = { products: [
        product({ id: 'A', image: alpha }), product({ id: 'B', image: photo }), product({ id: 'C', image: alpha }),
        product({ id: 'D', image: BROKEN }), product({ id: 'E', image: 'assets/rice.svg' }),
      ] };
      await openApp(page, { lang: 'en', db });
      // Every write the page makes, by key.
      await page.evaluate(() => {
        window.__writes = [];
        const setItem = Storage.prototype.setItem;
        Storage.prototype.setItem = function (k, v) {
          window.__writes.push(k);
          if (window.__refuse && k === 'vantri_grocery_db_v1') throw new DOMException('full', 'QuotaExceededError');
          return setItem.call(this, k, v);
        };
      });
      await goTo(page, 'backup');
      return db;
    }

    test('one write re-encodes every large picture that decodes, freeing the room it said', async ({ page }) => {
      test.setTimeout(60000);
      const db = await oldShop(page);
      const dialogs = answerDialogs(page);
      const before = await page.evaluate(() => localStorage.getItem('vantri_grocery_db_v1'));
      const offer = page.locator('#shrinkPanel');
      await expect(offer.locator('#shrinkBtn')).toHaveText('Shrink stored pictures', { timeout: 30000 });
      const said = Number(/Shrinking them frees ([\d,]+) characters/.exec(await offer.textContent())[1].replace(/,/g, ''));
      // The two pictures that shrink, each counted once (one shows on two products); not the one that does not decode.
      await expect(offer).toContainText('2 stored pictures take more than 20,000 characters each');
      await offer.getByRole('button', { name: 'Shrink stored pictures' }).click();
      await expect.poll(() => dialogs.messages).toEqual([`2 pictures made smaller; ${said.toLocaleString('en-US')} characters freed.`]);
      expect(await page.evaluate(() => window.__writes.filter((k) => k === 'vantri_grocery_db_v1').length)).toBe(1);
      const after = await page.evaluate(() => localStorage.getItem('vantri_grocery_db_v1'));
      const products = JSON.parse(after).products;
      expect(JSON.stringify(JSON.parse(before).products).length - JSON.stringify(products).length).toBe(said);
      for (const p of products.slice(0, 3)) {
        expect(p.image).toMatch(/^data:image\/webp;base64,/);
        expect(p.image.length).toBeLessThanOrEqual(20000);
        const facts = await pictureFacts(page, p.image);
        expect(facts.w / facts.h).toBeCloseTo(1.25, 1);
      }
      expect(products[0].image).toBe(products[2].image);
      expect([products[3].image, products[4].image]).toEqual([BROKEN, 'assets/rice.svg']);
      expect(products.map((p) => ({ ...p, image: null }))).toEqual(db.products.map((p) => ({ ...p, image: null })));
      // What is left over the budget does not decode: no offer, and the reason.
      await expect(offer.locator('#shrinkBtn')).toHaveCount(0);
      await expect(offer).toContainText('cannot be made smaller');
    });

    test('refused whole when storage refuses the write', async ({ page }) => {
      test.setTimeout(60000);
      await oldShop(page);
      const dialogs = answerDialogs(page);
      const shrink = page.getByRole('button', { name: 'Shrink stored pictures' });
      await expect(shrink).toBeVisible({ timeout: 30000 });
      const before = await readStorage(page);
      await page.evaluate(() => { window.__refuse = true; });
      await shrink.click();
      await expect.poll(() => dialogs.messages).toEqual([
        'Not saved: the browser storage for this application is full or unavailable. Nothing was changed.']);
      expect(await readStorage(page)).toEqual(before);
      await expect(shrink).toBeVisible();
    });

    test('while a file is on view, the offer stays off with the view\'s reason once its pictures are counted', async ({ page }) => {
      test.setTimeout(60000);
      await openApp(page, { lang: 'en', db: { products: [] } });
      const photo = `data:image/jpeg;base64,${(await makePicture(page, 'photo', 400, 320)).toString('base64')}`;
      const file = { products: [product({ id: 'A', image: photo })], sales: [], purchases: [], customers: [], suppliers: [], expenses: [],
        settings: { shop: 'S', phone: '', address: '' } };
      await goTo(page, 'backup');
      await page.getByLabel('Open a file to look at').setInputFiles({
        name: 'Vantri-Grocery-Backup-2026-05-01.json', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(file)) });
      await expect(page.locator('#viewBar')).toBeVisible();
      const shrink = page.locator('#shrinkBtn');
      await expect(shrink).toHaveText('Shrink stored pictures', { timeout: 30000 });
      await expect(shrink).toBeDisabled();
      await expect(shrink).toHaveAttribute('aria-describedby', 'viewReason');
      // The same reason as every other control the view switches off.
      const archive = page.locator('#main [data-action="archive"]');
      await expect(archive).toBeDisabled();
      expect(await shrink.getAttribute('title')).toBe(await archive.getAttribute('title'));
    });

    test('a shop without large pictures is not offered it', async ({ page }) => {
      await openApp(page, { lang: 'en', db: { products: [product({ id: 'A', image: `data:image/png;base64,${'A'.repeat(19000)}` })] } });
      await goTo(page, 'backup');
      await expect(page.locator('#main .storage').first()).toBeVisible();
      await expect(page.locator('#shrinkPanel')).toBeEmpty();
    });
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

  const form = (values) => (page) => addRecord(page, values);
  // Each operation, and the record it saves when there is room; one that makes the record smaller
  // always has room.
  const OPERATIONS = [
    ['product save', 'products', async (page) => {
      await page.locator('#main .editp[data-id="A"]').click();
      await page.locator('#pen').fill('Brown Rice');
      await saveButton(page).click();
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
