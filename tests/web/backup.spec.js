// Backup download, restore from a file, and the shop settings.
const fs = require('fs');
const path = require('path');
const { test, expect } = require('@playwright/test');
const {
  HOSTILE, openApp, readDB, readStorage, fixClock, product, goTo, tableRows, statCards, pwned, answerDialogs, addRecord, saveButton,
} = require('./helpers');

const NOON = '2026-06-01T10:00:00Z';
const PNG = fs.readFileSync(path.join(__dirname, 'fixtures', 'tiny.png'));
const PNG_URL = `data:image/png;base64,${PNG.toString('base64')}`;
const MEMBERS = ['products', 'sales', 'purchases', 'customers', 'suppliers', 'expenses', 'settings'];

// A shop's data with what a backup must carry intact: Bengali text, a picture, a fraction, texts
// that JSON has to escape, an unknown member and an unknown field.
function shopData() {
  return {
    products: [
      product({ id: 'PA', nameBn: 'আতপ চাল', nameEn: 'Atop Rice', image: PNG_URL, sell: 72.5, shelf: 'A3' }),
      product({ id: 'PS', nameBn: 'দই', nameEn: 'Yogurt', expiry: '2026-06-20', note: 'line\nbreak "quoted" back\\slash \u0001' }),
    ],
    sales: [{ id: 'S1', date: '2026-05-31', customer: 'করিম', product: 'দই', qty: 2, total: 120, paid: 100 }],
    purchases: [],
    customers: [{ id: 'C1', date: '2026-05-30', name: 'রহিম', phone: '017', area: 'হাট', due: -100 }],
    suppliers: [{ id: 'S2', name: 'ডিলার', phone: '018', due: 0 }],
    expenses: [{ id: 'E1', date: '2026-05-29', category: 'ভাড়া', note: '', amount: 5000 }],
    settings: { shop: 'আমার দোকান', phone: '01700000000', address: 'ঢাকা' },
    ledger: { opened: '2020-01-01', pages: [1, 2, 3] },
  };
}

async function download(page) {
  const [file] = await Promise.all([page.waitForEvent('download'), page.locator('#backupBtn').click()]);
  return { name: file.suggestedFilename(), text: fs.readFileSync(await file.path(), 'utf8') };
}

async function restore(page, name, content) {
  const buffer = Buffer.isBuffer(content) ? content : Buffer.from(content, 'utf8');
  await page.locator('#restoreFile').setInputFiles({ name, mimeType: 'application/json', buffer });
}

// Records each object URL made from a file and whether it was released.
async function watchObjectURLs(page) {
  await page.addInitScript(() => {
    const made = [];
    window.__objectURLs = made;
    const create = URL.createObjectURL.bind(URL);
    const revoke = URL.revokeObjectURL.bind(URL);
    URL.createObjectURL = (blob) => {
      const url = create(blob);
      made.push({ url, type: blob.type, revoked: false });
      return url;
    };
    URL.revokeObjectURL = (url) => {
      made.filter((m) => m.url === url).forEach((m) => { m.revoked = true; });
      revoke(url);
    };
  });
}

test.describe('download', () => {
  test.use({ timezoneId: 'Asia/Dhaka' });

  test('the whole record as two-space JSON, named by the UTC date; only the time of the download is written', async ({ page }) => {
    // 02:30 on 2 June in Dhaka is still 1 June in UTC.
    await fixClock(page, '2026-06-01T20:30:00Z');
    await watchObjectURLs(page);
    const data = shopData();
    await openApp(page, { db: data });
    const before = await readStorage(page);
    await goTo(page, 'backup');
    const file = await download(page);

    expect(file.name).toBe('Vantri-Grocery-Backup-2026-06-01.json');
    expect(file.text).toBe(JSON.stringify(data, null, 2));
    expect(file.text).toContain('"nameBn": "আতপ চাল"'); // Bengali as its own characters
    expect(file.text).toContain('"purchases": [],\n');
    expect(file.text.endsWith('}')).toBe(true);
    expect(await page.evaluate(() => window.__objectURLs.map((m) => [m.type, m.revoked]))).toEqual([['application/json', true]]);
    expect(await readStorage(page)).toEqual({ ...before, vantri_grocery_last_backup: '2026-06-01T20:30:00.000Z' });
  });

  test('a first start downloads the sample set without storing it', async ({ page }) => {
    await fixClock(page, NOON);
    await openApp(page);
    await goTo(page, 'backup');
    const data = JSON.parse((await download(page)).text);
    expect(Object.keys(data)).toEqual(MEMBERS);
    expect(data.products).toHaveLength(13);
    expect(data.sales.map((s) => s.date)).toEqual(['2026-06-01', '2026-06-01', '2026-06-01']);
    expect(await readDB(page)).toBeNull();
  });
});

test.describe('restore', () => {
  test.beforeEach(async ({ page }) => {
    await fixClock(page, NOON);
  });

  test('a backup restored into a fresh profile gives back every member, pictures and Bengali included', async ({ page, browser, baseURL }) => {
    // Made in one profile: the stored shop plus a product added with a picture through the editor.
    await openApp(page, { lang: 'en', db: shopData() });
    await goTo(page, 'products');
    await page.getByRole('button', { name: 'Add Product' }).click();
    await page.locator('#pbn').fill('মধু');
    await page.locator('#pen').fill('Honey');
    await page.locator('#pimg').setInputFiles({ name: 'honey.png', mimeType: 'image/png', buffer: PNG });
    await expect(page.locator('#imgprev')).toHaveAttribute('src', PNG_URL);
    await saveButton(page).click();
    await expect(page.locator('#modalRoot')).toBeEmpty();
    const original = await readDB(page);
    await goTo(page, 'backup');
    const file = await download(page);

    // Restored in another profile on its first start.
    const context = await browser.newContext({ baseURL, timezoneId: 'UTC' });
    const fresh = await context.newPage();
    await fixClock(fresh, NOON);
    await openApp(fresh);
    await expect(fresh.locator('#nav .badge')).toHaveCount(0);
    await goTo(fresh, 'backup');
    const dialogs = answerDialogs(fresh);
    const input = await fresh.locator('#restoreFile').elementHandle();
    await restore(fresh, file.name, file.text);
    await expect.poll(() => dialogs.messages).toEqual(['Backup restored']);

    const restored = await readDB(fresh);
    expect(Object.keys(restored)).toEqual(Object.keys(original));
    for (const member of Object.keys(original)) expect(restored[member], member).toEqual(original[member]);
    expect(restored.products[2].image).toBe(PNG_URL);
    // Navigation and page drawn again: the badge of the restored data, a fresh file input.
    await expect(fresh.locator('#nav .badge')).toHaveText('1');
    await expect(fresh.locator('#nav .navbtn.active')).toHaveAttribute('data-page', 'backup');
    expect(await input.evaluate((el) => el.isConnected)).toBe(false);
    await goTo(fresh, 'products');
    await expect(fresh.locator('#productTable tbody tr b')).toHaveText(['আতপ চাল', 'দই', 'মধু']);
    await expect(fresh.locator('#productTable img.thumb').last()).toHaveAttribute('src', PNG_URL);
    await context.close();
  });

  test('files that cannot serve as the shop\'s data are refused with nothing changed', async ({ page }) => {
    const data = shopData();
    await openApp(page, { lang: 'en', db: data });
    const before = await readStorage(page);
    const cardsBefore = await statCards(page);
    const whole = JSON.stringify(data);
    const refused = [
      ['notes.txt', 'these are not the shop\'s data'],
      ['empty.json', ''],
      ['cut.json', whole.slice(0, whole.length / 2)],
      ['list.json', JSON.stringify([data])],
      ['null.json', 'null'],
      ['number.json', '42'],
      ['text.json', '"backup"'],
      ['true.json', 'true'],
      ['products.json', JSON.stringify({ ...data, products: { 0: data.products[0] } })],
      ['sales.json', JSON.stringify({ ...data, sales: 'none' })],
      ['holes.json', JSON.stringify({ ...data, customers: [data.customers[0], null] })],
      ['nested.json', JSON.stringify({ ...data, expenses: [[1, 2]] })],
      ['settings.json', JSON.stringify({ ...data, settings: ['shop'] })],
      ['settings-null.json', JSON.stringify({ ...data, settings: null })],
      // A record of the right shape holding a name that no page can turn into text.
      ['unprintable.json', JSON.stringify({ ...data, products: [product({ nameEn: { toString: 0 } })] })],
      // JSON records that are not backups: the shop's lists would be replaced by demo data.
      ['manifest.json', fs.readFileSync(path.join(__dirname, '..', '..', 'web', 'manifest.json'), 'utf8')],
      ['record.json', '{}'],
      ['two-lists.json', JSON.stringify({ products: [], sales: [] })],
      ...MEMBERS.slice(0, 6).map((list) => {
        const lacking = { ...data };
        delete lacking[list];
        return [`no-${list}.json`, JSON.stringify(lacking)];
      }),
      // A good backup saved in Latin-1: "Café" would come back as "Caf\uFFFD".
      ['latin1.json', Buffer.from(JSON.stringify({ ...data, settings: { shop: 'Café Naïve', phone: '', address: '' } }), 'latin1')],
    ];
    // Why each is refused, said beside the restore control.
    const REASONS = {
      text: 'The file is not UTF-8 text (saved in another encoding, perhaps), so it was not restored.',
      json: 'The file is not JSON, so it cannot be a backup of the shop.',
      cut: 'The file is cut short: it ends part way through.',
      shop: 'The file is not a backup of this shop: it does not hold the shop\'s lists.',
      list: 'A list in the file is of the wrong kind (not a list, or holding something that is not a record).',
    };
    const reason = (name) => REASONS[{
      'notes.txt': 'json', 'empty.json': 'json', 'cut.json': 'cut', 'latin1.json': 'text', 'products.json': 'list', 'sales.json': 'list',
      'holes.json': 'list', 'nested.json': 'list', 'settings.json': 'list', 'settings-null.json': 'list', 'unprintable.json': 'list',
    }[name] || 'shop'];
    await goTo(page, 'backup');
    const dialogs = answerDialogs(page);
    const downloads = [];
    page.on('download', (d) => downloads.push(d.suggestedFilename()));
    for (const [name, text] of refused) {
      await test.step(name, async () => {
        const count = dialogs.messages.length;
        await restore(page, name, text); // each time into the freshly drawn file input
        await expect.poll(() => dialogs.messages.slice(count)).toEqual(['Invalid backup file']);
        expect(await readStorage(page)).toEqual(before);
        await expect(page.locator('#main h2')).toHaveText('Backup');
        await expect(page.locator('#refusedFile')).toHaveText(reason(name));
      });
    }
    // In memory too: every page still shows the data as it was.
    await goTo(page, 'dashboard');
    expect(await statCards(page)).toEqual(cardsBefore);
    await goTo(page, 'products');
    await expect(page.locator('#productTable tbody tr b')).toHaveText(['Atop Rice', 'Yogurt']);
    await goTo(page, 'settings');
    await expect(page.locator('#setShop')).toHaveValue('আমার দোকান');
    expect(downloads).toEqual([]); // no copy of the records that were never replaced
  });

  test('a backup without settings gets the sample\'s at once, as the next start would; other members are kept', async ({ page }) => {
    await openApp(page, { lang: 'en', db: shopData() });
    await goTo(page, 'backup');
    const dialogs = answerDialogs(page);
    const partial = { ...shopData(), extra: 'kept' };
    delete partial.settings;
    await restore(page, 'partial.json', JSON.stringify(partial));
    await expect.poll(() => dialogs.messages).toEqual(['Backup restored']);

    const stored = await readDB(page);
    expect(Object.keys(stored)).toEqual([...MEMBERS, 'ledger', 'extra']);
    expect(stored.products).toEqual(partial.products);
    expect(stored.extra).toBe('kept');
    expect(stored.settings).toEqual({ shop: 'Vantri Grocery Shop', phone: '01XXXXXXXXX', address: 'Bangladesh' });

    // Every page draws, now and after a restart, and the restart reads the same record.
    const keys = await page.locator('#nav .navbtn').evaluateAll((bs) => bs.map((b) => b.dataset.page));
    const titles = [];
    for (const key of keys) {
      await goTo(page, key);
      titles.push(await page.locator('#main h2').textContent());
    }
    expect(titles).toEqual(['Dashboard', 'Products & Images', 'Stock', 'Purchases', 'Sales / POS', 'Customers',
      'Suppliers', 'Due Accounts', 'Expiry Alerts', 'Expenses', 'Reports', 'Backup', 'Settings']);
    await page.reload();
    await goTo(page, 'settings');
    await expect(page.locator('#setShop')).toHaveValue('Vantri Grocery Shop');
    expect(await readDB(page)).toEqual(stored);
    expect(dialogs.messages).toEqual(['Backup restored']);
  });

  test('the same file chosen again restores again; a byte-order mark is no obstacle', async ({ page }) => {
    const data = shopData();
    const file = Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), Buffer.from(JSON.stringify(data, null, 2), 'utf8')]);
    await openApp(page, { lang: 'en' });
    await goTo(page, 'backup');
    const dialogs = answerDialogs(page);
    await restore(page, 'shop.json', file);
    await expect.poll(() => dialogs.messages).toEqual(['Backup restored']);
    expect(await readDB(page)).toEqual(data);

    await goTo(page, 'settings');
    await page.locator('#setShop').fill('Changed');
    await page.locator('#saveSettings').click();
    await expect.poll(() => dialogs.messages).toEqual(['Backup restored', 'Saved']);
    await goTo(page, 'backup');
    await restore(page, 'notes.txt', 'oops');
    await expect.poll(() => dialogs.messages).toHaveLength(3);
    // Each choice waits for the one before: a file set on the input while the restore before it
    // draws the page afresh would land on the input being replaced.
    await restore(page, 'shop.json', file);
    await expect.poll(() => dialogs.messages).toHaveLength(4);
    await restore(page, 'shop.json', file);
    await expect.poll(() => dialogs.messages).toEqual(
      ['Backup restored', 'Saved', 'Invalid backup file', 'Backup restored', 'Backup restored']);
    expect(await readDB(page)).toEqual(data);
  });

  test('a file too large for storage leaves the data as it was', async ({ page }) => {
    const data = shopData();
    await openApp(page, { lang: 'en', db: data });
    const before = await readStorage(page);
    await goTo(page, 'backup');
    const dialogs = answerDialogs(page);
    const huge = { ...data, products: [product({ id: 'PH', nameEn: 'Huge', note: 'x'.repeat(5300000) })] };
    await restore(page, 'huge.json', JSON.stringify(huge));
    await expect.poll(() => dialogs.messages).toHaveLength(1);
    expect(dialogs.messages[0]).toMatch(/not saved/i);
    expect(await readStorage(page)).toEqual(before);
    await goTo(page, 'products');
    await expect(page.locator('#productTable tbody tr b')).toHaveText(['Atop Rice', 'Yogurt']);
  });
});

test.describe('a restore asks first', () => {
  test.beforeEach(async ({ page }) => {
    await fixClock(page, NOON);
  });

  // A file of another period: one sale more than the shop, other dates, one customer fewer.
  const other = () => {
    const d = shopData();
    d.sales = [
      { id: 'S7', date: '2025-01-05', customer: 'ক', product: 'চাল', qty: 1, total: 60, paid: 60 },
      { id: 'S8', date: '2025-03-09', customer: 'খ', product: 'ডাল', qty: 1, total: 90, paid: 90 },
      ...d.sales.map((x) => ({ ...x, date: '2025-02-01' })),
    ];
    d.customers = d.customers.slice(1);
    return d;
  };

  for (const lang of ['en', 'bn']) {
    test(`${lang}: the question sets the file's counts and sales dates against the shop's; declining changes nothing`, async ({ page }) => {
      const dialogs = answerDialogs(page);
      const shop = shopData();
      await openApp(page, { lang, db: shop });
      await goTo(page, 'backup');
      const before = await readStorage(page);
      dialogs.accept = false;
      await restore(page, 'other.json', JSON.stringify(other()));
      await expect.poll(() => dialogs.questions.length).toBe(1);
      const [question] = dialogs.questions;
      const dates = (d) => d.sales.map((x) => x.date).sort();
      const [fileHolds, shopHolds] = question.split('\n').filter((l) => /^(The file holds|The shop holds now|ফাইলে আছে|দোকানে এখন আছে)/.test(l));
      const count = (n) => (lang === 'bn' ? new Intl.NumberFormat('bn-BD').format(n) : String(n));
      for (const [line, d] of [[fileHolds, other()], [shopHolds, shop]]) {
        expect(line).toContain(dates(d)[0]);
        expect(line).toContain(dates(d).at(-1));
        if (lang === 'en') {
          expect(line).toContain(`${d.products.length} product`);
          expect(line).toContain(`${d.sales.length} sale`);
          expect(line).toContain(`${d.customers.length} customer`);
        } else {
          expect(line).toContain(`${count(d.sales.length)}টি বিক্রি`);
          expect(line).toContain(`${count(d.customers.length)} জন গ্রাহক`);
        }
      }
      expect(question).toMatch(lang === 'en' ? /^Restore this file\?/ : /^এই ফাইলটি রিস্টোর করবেন\?/);
      // Declined: no safety copy, no write, no message (the round trip lets the page finish).
      await page.evaluate(() => 0);
      expect(dialogs.messages).toEqual([]);
      expect(await readStorage(page)).toEqual(before);
    });
  }

  test('accepted, the safety copy downloads first, then the file replaces the records', async ({ page }) => {
    const dialogs = answerDialogs(page);
    await openApp(page, { lang: 'en', db: shopData() });
    await goTo(page, 'backup');
    const [copy] = await Promise.all([page.waitForEvent('download'), restore(page, 'other.json', JSON.stringify(other()))]);
    await expect.poll(() => dialogs.messages).toEqual(['Backup restored']);
    expect(dialogs.questions).toHaveLength(1);
    expect(JSON.parse(fs.readFileSync(await copy.path(), 'utf8'))).toEqual(shopData());
    expect(await readDB(page)).toEqual(other());
  });
});

test.describe('a restore can be undone', () => {
  test.beforeEach(async ({ page }) => {
    await fixClock(page, NOON);
  });

  /** Restores `text` and returns the download that the restore started. */
  async function restoreWithCopy(page, name, text) {
    const [file] = await Promise.all([page.waitForEvent('download'), restore(page, name, text)]);
    return { name: file.suggestedFilename(), text: fs.readFileSync(await file.path(), 'utf8') };
  }

  test('the replaced records download first; the page names the file; restoring it brings the shop back', async ({ page }) => {
    const dialogs = answerDialogs(page);
    await openApp(page, { lang: 'en', db: shopData() });
    await goTo(page, 'backup');
    const older = await download(page);
    // A sale recorded after the backup, then the older file restored by mistake.
    await goTo(page, 'sales');
    await addRecord(page, { customer: 'নতুন', product: 'চাল', qty: '3', total: '240', paid: '240' });
    await expect(page.locator('#modalRoot')).toBeEmpty();
    const withSale = await readDB(page);
    expect(withSale.sales).toHaveLength(2);
    await goTo(page, 'backup');
    await expect(page.locator('#main .undonotice')).toHaveCount(0);

    const copy = await restoreWithCopy(page, older.name, older.text);
    await expect.poll(() => dialogs.messages).toEqual(['Backup restored']);
    expect(copy.name).toBe('Vantri-Grocery-Backup-before-restore-2026-06-01T10-00-00Z.json');
    // The copy is the replaced record, member for member, written as the store writes it.
    const replaced = JSON.parse(copy.text);
    expect(Object.keys(replaced)).toEqual(Object.keys(withSale));
    for (const member of Object.keys(withSale)) expect(replaced[member], member).toEqual(withSale[member]);
    expect(copy.text).toBe(JSON.stringify(withSale));
    // Storage holds the restored record and no copy of the old one.
    expect(await readDB(page)).toEqual(JSON.parse(older.text));
    expect(Object.keys(await readStorage(page)).sort()).toEqual(
      ['vantri_grocery_db_v1', 'vantri_grocery_lang', 'vantri_grocery_last_backup', 'vantri_grocery_last_change',
        'vantri_grocery_revision']);
    expect(JSON.stringify(await readStorage(page))).not.toContain('নতুন');

    await expect(page.locator('#main .undonotice')).toHaveText(
      `The records this restore replaced were downloaded as "${copy.name}". Restoring that file undoes the restore.`);
    await page.getByRole('button', { name: 'বাংলা' }).click();
    await expect(page.locator('#main .undonotice')).toHaveText(
      `রিস্টোরের আগের তথ্য "${copy.name}" ফাইলে ডাউনলোড হয়েছে। ওই ফাইলটি রিস্টোর করলে এই রিস্টোর বাতিল হবে।`);

    // Restoring the copy undoes the restore: the sale is back, on screen too.
    await page.clock.runFor(2000);
    const second = await restoreWithCopy(page, copy.name, copy.text);
    await expect.poll(() => dialogs.messages).toEqual(['Backup restored', 'Backup restored']);
    expect(await readDB(page)).toEqual(withSale);
    expect(JSON.parse(second.text)).toEqual(JSON.parse(older.text));
    expect(second.name).toBe('Vantri-Grocery-Backup-before-restore-2026-06-01T10-00-02Z.json');
    await expect(page.locator('#main .undonotice')).toContainText(second.name);
    await goTo(page, 'sales');
    await expect(page.locator('#main table tbody tr')).toHaveCount(2);
  });

  test('when the copy cannot be downloaded, nothing is restored and the message says why', async ({ page }) => {
    // The browser refuses the first file handed to it as a download.
    await page.addInitScript(() => {
      const create = URL.createObjectURL.bind(URL);
      let refusals = 1;
      URL.createObjectURL = (blob) => {
        if (refusals-- > 0) throw new Error('refused');
        return create(blob);
      };
    });
    const dialogs = answerDialogs(page);
    const data = shopData();
    await openApp(page, { lang: 'en', db: data });
    const before = await readStorage(page);
    await goTo(page, 'backup');
    const incoming = { ...data, sales: [] };
    await restore(page, 'older.json', JSON.stringify(incoming));
    await expect.poll(() => dialogs.messages).toEqual([
      'Backup not restored: the current records could not be downloaded first, so the restore could not be undone. Nothing was changed.']);
    expect(await readStorage(page)).toEqual(before);
    await expect(page.locator('#main .undonotice')).toHaveCount(0);
    await goTo(page, 'sales');
    await expect(page.locator('#main table tbody tr')).toHaveCount(1);

    // Once downloads work again, the same file restores, with its copy.
    await goTo(page, 'backup');
    const copy = await restoreWithCopy(page, 'older.json', JSON.stringify(incoming));
    expect(JSON.parse(copy.text)).toEqual(data);
    await expect.poll(() => dialogs.messages).toHaveLength(2);
    expect(dialogs.messages[1]).toBe('Backup restored');
    expect(await readDB(page)).toEqual(incoming);
  });
});

test.describe('settings', () => {
  test.beforeEach(async ({ page }) => {
    await fixClock(page, NOON);
  });

  test('saves the three fields as typed, an empty shop name included, and drops any others', async ({ page }) => {
    const data = shopData();
    data.settings.currency = 'BDT';
    await openApp(page, { lang: 'en', db: data });
    await goTo(page, 'settings');
    // The shop's fields, which Save saves (the cash memo's paper below them is a preference).
    await expect(page.locator('#main [data-saves] .field label')).toHaveText(['Shop Name', 'Phone', 'Address']);
    await expect(page.locator('#setShop')).toHaveValue('আমার দোকান');
    await expect(page.locator('#setPhone')).toHaveValue('01700000000');
    await expect(page.locator('#setAddress')).toHaveValue('ঢাকা');
    const dialogs = answerDialogs(page);

    // Enter saves nothing: the fields are not in a form.
    await page.locator('#setShop').fill('');
    await page.locator('#setShop').press('Enter');
    await page.locator('#setAddress').fill('  চট্টগ্রাম ');
    const marker = await page.locator('#setShop').elementHandle();
    await page.locator('#saveSettings').click();
    await expect.poll(() => dialogs.messages).toEqual(['Saved']);

    const stored = await readDB(page);
    expect(stored.settings).toEqual({ shop: '', phone: '01700000000', address: '  চট্টগ্রাম ' });
    const { settings, ...rest } = data;
    expect(stored).toMatchObject(rest);
    expect(await marker.evaluate((el) => el.isConnected)).toBe(true); // not redrawn
  });

  test('hostile settings come back as typed after a restart', async ({ page }) => {
    await openApp(page, { lang: 'en' });
    await goTo(page, 'settings');
    const dialogs = answerDialogs(page);
    const [shop, phone, address] = HOSTILE.slice(1, 4);
    await page.locator('#setShop').fill(shop);
    await page.locator('#setPhone').fill(phone);
    await page.locator('#setAddress').fill(address);
    await page.locator('#saveSettings').click();
    await expect.poll(() => dialogs.messages).toEqual(['Saved']);
    await page.reload();
    await goTo(page, 'settings');
    await expect(page.locator('#setShop')).toHaveValue(shop);
    await expect(page.locator('#setPhone')).toHaveValue(phone);
    await expect(page.locator('#setAddress')).toHaveValue(address);
    expect(await pwned(page)).toBe(false);
    expect((await readDB(page)).settings).toEqual({ shop, phone, address });
  });
});
