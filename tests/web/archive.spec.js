// Archiving a past period to a verified file, and looking at a backup or an archive without
// restoring it. The save picker is stood in by a file of the origin-private file system, which
// has the same handle interface.
const { test, expect } = require('@playwright/test');
const {
  DBKEY, openApp, readDB, readStorage, fixClock, product, goTo, answerDialogs, addRecord, ARCHIVE_CUT, archiveShop,
  standInPicker, privateFile, archiveBefore,
} = require('./helpers');

const NOON = '2026-06-01T10:00:00Z';
const CUT = ARCHIVE_CUT;
const ARCHIVE_NAME = `Vantri-Grocery-Archive-${CUT}.json`;
const MEMBERS = ['products', 'sales', 'purchases', 'customers', 'suppliers', 'expenses', 'settings'];

// A shop with records on both sides of the cut (see archiveShop).
const shop = archiveShop;

// The shop less what archiving before CUT moves out: S1, S3, P1 and E1.
function remaining(db) {
  const gone = new Set(['S1', 'S3', 'P1', 'E1']);
  const out = { ...db };
  for (const k of ['sales', 'purchases', 'expenses']) out[k] = db[k].filter((r) => !gone.has(r.id));
  return out;
}

test.describe('archiving', () => {
  test.beforeEach(async ({ page }) => {
    await fixClock(page, NOON);
  });

  test('the archive file alone restores the shop as it was; the shop keeps all but the archived records', async ({ page, browser, baseURL }) => {
    await standInPicker(page, 'file');
    const db = shop();
    await openApp(page, { lang: 'en', db });
    const dialogs = answerDialogs(page);
    const stored = await page.evaluate((k) => localStorage.getItem(k), DBKEY);
    await archiveBefore(page, CUT);
    const freed = ['S1', 'S3', 'P1', 'E1'].map((id) => {
      const r = [...db.sales, ...db.purchases, ...db.expenses].find((x) => x.id === id);
      return JSON.stringify(r).length + 1;
    }).reduce((a, b) => a + b);
    await expect(page.locator('#archiveCount')).toHaveText(
      `2 sales, 1 purchase and 1 expense dated before ${CUT} move to the archive, freeing ${freed} characters (0%).`);
    await page.getByRole('button', { name: 'Archive to a file' }).click();
    await expect.poll(() => dialogs.messages).toEqual([
      `Archived: 2 sales, 1 purchase and 1 expense to ${ARCHIVE_NAME}; ${freed} characters freed.`]);
    await expect(page.locator('#modalRoot')).toBeEmpty();
    expect(await page.evaluate(() => window.__picked)).toEqual([ARCHIVE_NAME]);

    // The file is the whole record as it stood, in the backup format; the shop, that less the archived records.
    const file = await privateFile(page, ARCHIVE_NAME);
    expect(file).toBe(JSON.stringify(JSON.parse(stored), null, 2));
    expect(JSON.parse(file)).toEqual(db);
    expect(await readDB(page)).toEqual(remaining(db));
    expect((await readStorage(page)).vantri_grocery_records_from).toBe(CUT);
    expect(stored.length - (await page.evaluate((k) => localStorage.getItem(k), DBKEY)).length).toBe(freed);

    // The reports say from when their records start.
    await goTo(page, 'reports');
    await expect(page.locator('#main [data-recordsfrom]')).toContainText(`These figures cover the records from ${CUT} on`);

    // The archive restores the shop as it was into a fresh profile, member for member.
    const fresh = await browser.newContext({ baseURL, timezoneId: 'UTC', locale: 'en-US' });
    const other = await fresh.newPage();
    await openApp(other, { lang: 'en' });
    other.on('dialog', (d) => d.accept());
    await goTo(other, 'backup');
    await other.locator('#restoreFile').setInputFiles({ name: ARCHIVE_NAME, mimeType: 'application/json', buffer: Buffer.from(file) });
    await expect.poll(() => readDB(other)).toEqual(db);
    // A shop restored from the archive holds the older records again: no start date is claimed.
    await other.evaluate((cut) => localStorage.setItem('vantri_grocery_records_from', cut), CUT);
    await goTo(other, 'reports');
    await expect(other.locator('#main .cards')).toBeVisible();
    await expect(other.locator('#main [data-recordsfrom]')).toHaveCount(0);
    await fresh.close();
  });

  const failures = [
    ['missing', /^Not archived: this browser cannot write a file to a place you choose\. Nothing was removed\.$/],
    ['cancel', /^Not archived: no file was chosen\. Nothing was removed\.$/],
    ['failwrite', /^Not archived: the archive file could not be written .*Nothing was removed\.$/],
    ['differs', /^Not archived: the archive file does not read back as it was written\. Nothing was removed\.$/],
    ['refused', /^Not saved: the browser storage for this application is full or unavailable\. Nothing was changed\.$/],
  ];
  for (const [mode, message] of failures) {
    test(`${mode}: nothing is removed and the message says why`, async ({ page }) => {
      await standInPicker(page, mode === 'refused' ? 'file' : mode);
      await openApp(page, { lang: 'en', db: shop() });
      const dialogs = answerDialogs(page);
      if (mode === 'refused') {
        // Storage refuses the write of the record, as when it is full.
        await page.evaluate(() => {
          const setItem = Storage.prototype.setItem;
          Storage.prototype.setItem = function (k, v) {
            if (k === 'vantri_grocery_db_v1') throw new DOMException('full', 'QuotaExceededError');
            return setItem.call(this, k, v);
          };
        });
      }
      const before = await readStorage(page);
      await archiveBefore(page, CUT);
      await page.getByRole('button', { name: 'Archive to a file' }).click();
      await expect.poll(() => dialogs.messages).toHaveLength(1);
      expect(dialogs.messages[0]).toMatch(message);
      expect(await readStorage(page)).toEqual(before);
      // The dialog stays for another try.
      await expect(page.getByLabel('Records dated before')).toHaveValue(CUT);
      await page.keyboard.press('Escape');
      await goTo(page, 'reports');
      await expect(page.locator('#main [data-recordsfrom]')).toHaveCount(0);
    });
  }

  test('two windows: a sale saved in the other window while the picker is open stays, and both follow', async ({ context, page }) => {
    await standInPicker(page, 'wait');
    await openApp(page, { lang: 'en', db: shop() });
    const dialogs = answerDialogs(page);
    const other = await context.newPage();
    await fixClock(other, NOON);
    await other.goto('./');
    await goTo(other, 'reports');
    await archiveBefore(page, CUT);
    await page.getByRole('button', { name: 'Archive to a file' }).click();
    await expect.poll(() => page.evaluate(() => window.__picked.length)).toBe(1);
    await goTo(other, 'sales');
    other.on('dialog', (d) => d.accept());
    await addRecord(other, { customer: 'নতুন', product: 'ডাল', qty: 1, total: 90, paid: 90 });
    await expect(other.locator('#modalRoot')).toBeEmpty();
    await page.evaluate(() => window.__go());
    await expect.poll(() => dialogs.messages).toHaveLength(1);
    expect(dialogs.messages[0]).toMatch(/^Archived: 2 sales, 1 purchase and 1 expense/);
    const db = await readDB(page);
    expect(db.sales.map((s) => s.id).slice(0, 3)).toEqual(['S2', 'S4', 'S5']);
    expect(db.sales.map((s) => s.customer)[3]).toBe('নতুন');
    // The other window draws the remaining records and the start date.
    await expect(other.locator('#main tbody tr')).toHaveCount(4);
    await goTo(other, 'reports');
    await expect(other.locator('#main [data-recordsfrom]')).toHaveAttribute('data-recordsfrom', CUT);
    // The file holds the record as it was when the archive began, without the later sale.
    expect(JSON.parse(await privateFile(page, ARCHIVE_NAME))).toEqual(shop());
  });
});

test.describe('looking at a file', () => {
  const { heavyShop } = require('../../bench/heavy-shop.js');

  async function openView(page, name, text) {
    await goTo(page, 'backup');
    await page.getByLabel('Open a file to look at').setInputFiles({ name, mimeType: 'application/json', buffer: Buffer.from(text) });
  }

  test('every page draws from a heavy shop\'s file, every change is refused, and closing leaves storage byte for byte', async ({ page }) => {
    test.setTimeout(300000);
    const heavy = heavyShop({ scale: 0.1 });
    await openApp(page, { lang: 'en', db: shop() });
    const dialogs = answerDialogs(page);
    const before = await readStorage(page);
    await openView(page, 'Vantri-Grocery-Backup-2026-12-14.json', JSON.stringify(heavy, null, 2));
    const bar = page.locator('#viewBar');
    // Dated by the file's time (the real one: the page's clock does not make the file).
    await expect(bar).toContainText(/This is a view of the file “Vantri-Grocery-Backup-2026-12-14\.json”, from \d{4}-\d\d-\d\d;/);
    await expect(bar).toContainText('Nothing is saved.');
    await expect(bar).toContainText('এখানে কিছুই সেইভ হয় না');

    const rows = (key) => page.locator('#main table').first().locator('tbody tr');
    const counts = {
      products: heavy.products.length, stock: heavy.products.length, sales: heavy.sales.length,
      purchase: heavy.purchases.length, customers: heavy.customers.length, suppliers: heavy.suppliers.length,
      expenses: heavy.expenses.length,
    };
    for (const [key, n] of Object.entries(counts)) {
      await goTo(page, key);
      await expect(rows(key)).toHaveCount(n);
    }
    for (const key of ['dashboard', 'dues', 'expiry', 'reports', 'backup', 'settings']) {
      await goTo(page, key);
      await expect(page.locator('#main h2')).toBeVisible();
    }
    await expect(page.locator('#setShop')).toHaveValue(heavy.settings.shop);

    // Every control that would change the record is disabled, with the reason.
    const locked = {
      products: ['#addProduct', '.editp', '.delp'], sales: ['[data-addsimple]'], customers: ['[data-addsimple]'],
      backup: ['#backupBtn', '#restoreFile', '#archiveBtn'], settings: ['#saveSettings', '#setShop'],
      dashboard: [],
    };
    for (const [key, selectors] of Object.entries(locked)) {
      await goTo(page, key);
      for (const sel of selectors) {
        const first = page.locator(`#main ${sel}`).first();
        await expect(first).toBeDisabled();
        await expect(first).toHaveAttribute('title', /close the view first/);
      }
    }
    // So are those of the rows written after the first draw (near the view, or in idle time).
    await goTo(page, 'products');
    await expect(page.locator('#main .editp, #main .delp')).toHaveCount(2 * heavy.products.length);
    await expect(page.locator('#main .editp:enabled, #main .delp:enabled')).toHaveCount(0);
    await goTo(page, 'backup');
    await expect(page.locator('#main [data-viewonly]')).toContainText('restoring, archiving, settings and shrinking pictures are off');
    await expect(page.getByLabel('Open a file to look at')).toBeEnabled();
    // A change forced past the disabled buttons is refused by the change path.
    await goTo(page, 'settings');
    await page.locator('#saveSettings').evaluate((b) => { b.disabled = false; b.click(); });
    await expect.poll(() => dialogs.messages).toEqual(["Not saved: this is a view of a file, not the shop's own record. Close the view first."]);
    expect(await readStorage(page)).toEqual(before);

    await page.getByRole('button', { name: /Close the view/ }).click();
    await expect(bar).toHaveCount(0);
    expect(await readStorage(page)).toEqual(before);
    await expect(page.locator('#setShop')).toHaveValue('আমার দোকান');
    await expect(page.locator('#saveSettings')).toBeEnabled();
    await goTo(page, 'sales');
    await expect(rows('sales')).toHaveCount(5);
  });

  test('a bad file is refused with the restore\'s message and nothing changes', async ({ page }) => {
    await openApp(page, { lang: 'en', db: shop() });
    const dialogs = answerDialogs(page);
    const before = await readStorage(page);
    await openView(page, 'notes.json', '{"products": "not a list"}');
    await expect.poll(() => dialogs.messages).toEqual(['Invalid backup file']);
    await expect(page.locator('#viewBar')).toHaveCount(0);
    await expect(page.getByRole('button', { name: 'Archive old records' })).toBeEnabled();
    expect(await readStorage(page)).toEqual(before);
  });

  test('another window\'s writes do not break the view and are followed once it closes', async ({ context, page }) => {
    await openApp(page, { lang: 'en', db: shop() });
    const other = await context.newPage();
    await fixClock(other, NOON);
    await other.goto('./');
    const file = remaining(shop());
    await openView(page, 'Vantri-Grocery-Archive-2026-03-01.json', JSON.stringify(file));
    await goTo(page, 'sales');
    await expect(page.locator('#main tbody tr')).toHaveCount(3);
    // Set once the other window's sale is stored. Added after the page's own listener, this one
    // runs after it: once it has run, the page has taken that write in.
    await page.evaluate((key) => {
      window.__otherSaleHeard = false;
      window.addEventListener('storage', (e) => {
        if (e.key !== key || e.newValue === null) return;
        try {
          if (JSON.parse(e.newValue).sales.some((s) => s.customer === 'নতুন')) window.__otherSaleHeard = true;
        } catch (err) { /* not this write */ }
      });
    }, DBKEY);
    await goTo(other, 'sales');
    await addRecord(other, { customer: 'নতুন', product: 'ডাল', qty: 1, total: 90, paid: 90 });
    await expect(other.locator('#main tbody tr')).toHaveCount(6);
    await expect.poll(() => page.evaluate(() => window.__otherSaleHeard)).toBe(true);
    expect(await page.locator('#main tbody tr').count()).toBe(3);
    await expect(page.locator('#viewBar')).toBeVisible();
    await page.getByRole('button', { name: /Close the view/ }).click();
    await expect(page.locator('#main tbody tr')).toHaveCount(6);
    await expect(page.locator('#main tbody tr').first()).toContainText('নতুন');
  });
});
